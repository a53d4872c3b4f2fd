#pragma once
// The record of the recording driver library (tests/platform/recording_driver.cpp): a fresh
// temporary file named by QUVFUNC_RECORD for one scope, and whether a library is mapped now.
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/scoped_env.h"

namespace quv::test {

class RecordingLog {
public:
    RecordingLog() : dir_(makeDir()), env_("QUVFUNC_RECORD", (dir_ / "record.txt").string()) {}
    ~RecordingLog()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    RecordingLog(const RecordingLog&) = delete;
    RecordingLog& operator=(const RecordingLog&) = delete;

    // The lines written so far, in order.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::ifstream in(dir_ / "record.txt");
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    void clear() const { std::ofstream(dir_ / "record.txt", std::ios::trunc); }
    const std::filesystem::path& dir() const { return dir_; }

    // True when the library at path is mapped into the process (asking does not map it).
    static bool isLoaded(const std::string& path)
    {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr) return false;
        dlclose(handle);
        return true;
    }

private:
    static std::filesystem::path makeDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quvrec-XXXXXX").string();
        return mkdtemp(pattern.data());
    }

    std::filesystem::path dir_;
    ScopedEnv env_;
};

}  // namespace quv::test
