#pragma once
// A log writer created on first use. Creating a cLogger writes the date line to the log file, so
// with the logging switch off no writer is ever created and nothing reaches the file.
#include <memory>
#include <string>

namespace quv {

class cLogger;

class LazyLogger {
public:
    // logOn is the logging switch, read at every write; it must outlive this object.
    explicit LazyLogger(const bool& logOn) noexcept : logOn_(&logOn) {}

    // Writes message when the switch is on, creating the writer first when there is none. A
    // failing write reaches the caller.
    void Log(const std::string& message);
    // Whether the switch is on now.
    bool on() const noexcept { return *logOn_; }

    // The writer, created now when there is none, whatever the switch.
    const std::shared_ptr<cLogger>& writer();
    void setWriter(std::shared_ptr<cLogger> w) noexcept { writer_ = std::move(w); }
    bool hasWriter() const noexcept { return writer_ != nullptr; }

private:
    const bool* logOn_;
    std::shared_ptr<cLogger> writer_;
};

}  // namespace quv
