#pragma once
// The diagnostic log writer. Every writer appends to the one log file and opens and closes it
// for every line.
#include <string>

namespace quv {

class cLogger {
public:
    // Writes the date line when the log file exists; failures are ignored.
    cLogger();
    // Writes "Logging end"; failures are ignored.
    ~cLogger();
    cLogger(const cLogger&) = delete;
    cLogger& operator=(const cLogger&) = delete;

    // Appends "time : OutputString", creating the file when it is missing. Fails with Failure.
    void Log(const std::string& OutputString);

    // "C:\DOV\ROBOTER\LOG\QuvLog.TXT"
    static const std::string& logFilePath();
    // Whether the log file exists now (the logging switch of start-up).
    static bool logFileExists();
};

}  // namespace quv
