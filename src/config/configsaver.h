#pragma once
// Saving the configuration: every value entry of the configuration tree (the entries without
// children, in the tree's order) is written, enclosed in double quotes, to the section and key
// its parent names; then the file is read again into the model. Each write replaces the file
// as a whole (platform/inifile.h), so a save cut off at any moment leaves a file every reader
// can read, each key holding its old or its new value.
#include <cstdint>

namespace quv::control {
class DisplayContext;
}

namespace quv::config {

class ConfigSaver {
public:
    explicit ConfigSaver(control::DisplayContext& ctx) : ctx_(ctx) {}

    // A failed write does not stop the run; one report (error 10, index 101) follows through
    // the error channel. Other failures reach the caller, and the file is then not read again.
    void SaveConf();

    static constexpr int16_t kErrWriteFailed = 10;
    static constexpr int16_t kWriteFailedIndex = 101;

private:
    control::DisplayContext& ctx_;
};

}  // namespace quv::config
