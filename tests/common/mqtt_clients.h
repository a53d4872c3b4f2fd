#pragma once
// What the tests give the publishers and watchers they make: settings for a client of the test's
// broker, and a log that keeps the lines a client writes (from its own thread).
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "mqtt/connection.h"
#include "mqtt/mqttsettings.h"

namespace quv::test {

// A client of 127.0.0.1:port publishing as cell, under a client id no other test process uses.
inline mqtt::MqttSettings clientSettings(int port, const std::string& cell)
{
    mqtt::MqttSettings s;
    s.host = "127.0.0.1";
    s.port = port;
    s.cell = cell;
    s.clientId = "quvdiag-test-" + cell + "-" + std::to_string(::getpid());
    return s;
}

class LogLines {
public:
    // What a publisher or watcher is given as its log.
    mqtt::LogLine sink()
    {
        return [this](const std::string& l) { add(l); };
    }
    void add(const std::string& line)
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    bool contains(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> starting(const std::string& prefix) const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const auto& l : lines_)
            if (l.starts_with(prefix)) found.push_back(l);
        return found;
    }
    std::string all() const
    {
        std::lock_guard lock(mutex_);
        std::string s;
        for (const auto& l : lines_) s += l + "\n";
        return s;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace quv::test
