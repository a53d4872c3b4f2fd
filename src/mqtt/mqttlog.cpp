#include "mqtt/mqttlog.h"

#include <iostream>
#include <mutex>

#include "platform/logger.h"

namespace quv::mqtt {

LogLine standardLog()
{
    struct Sink {
        std::mutex mutex;
        std::shared_ptr<cLogger> writer;
    };
    return [sink = std::make_shared<Sink>()](const std::string& line) {
        std::cerr << "quvdiag: " << line << "\n" << std::flush;
        try {
            if (!cLogger::logFileExists()) return;
            std::lock_guard lock(sink->mutex);
            if (!sink->writer) sink->writer = std::make_shared<cLogger>();
            sink->writer->Log("MQTT: " + line);
        } catch (...) {
            // A log that cannot be written loses the line; standard error has it.
        }
    };
}

}  // namespace quv::mqtt
