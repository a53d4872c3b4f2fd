/*
 * Prepares a folder for a simulated cell and runs the command-line program on it as a child
 * process. simulatedCell returns the settings file that a CellProcess is then started with, and
 * the child's output goes to publish.log beside that file. A positive pid_ means a child that
 * still has to be ended and reaped; kill9 and the destructor both go by it.
 */
#include "mqtt/cell_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "common/fault_file.h"

extern char** environ;

namespace quv::test {
namespace fs = std::filesystem;

fs::path simulatedCell(const fs::path& folder, const std::string& cell, int port, const std::string& image)
{
    const fs::path root = folder / cell;
    fs::copy(fs::path(QUVDIAG_SOURCE_DIR) / "examples" / "cell", root, fs::copy_options::recursive);
    const fs::path conf = root / "quvdiag.conf";
    std::stringstream text;
    text << std::ifstream(conf).rdbuf();
    // The pattern stops before \r or \n, so the line keeps its own ending.
    std::string settings = std::regex_replace(text.str(), std::regex("Catalogues=[^\r\n]*"),
                                              "Catalogues=" + (fs::path(QUVDIAG_SOURCE_DIR) / "data" / "lang").string());
    // The leading newline keeps the section header off the last line of the copied file if that
    // has no line end.
    settings += "\n[MQTT]\nHost=127.0.0.1\nPort=" + std::to_string(port) + "\nCell=" + cell + "\n";
    std::ofstream(conf, std::ios::binary | std::ios::trunc) << settings;
    if (!image.empty()) std::ofstream(root / "c" / "DOV" / "util" / "data.dat", std::ios::binary | std::ios::trunc) << image;
    return conf;
}

CellProcess::CellProcess(fs::path settingsFile, const std::vector<std::string>& options)
{
    const std::string program = QUVDIAG_CLI_PATH;
    const std::string log = (settingsFile.parent_path() / "publish.log").string();
    std::vector<std::string> args = {program, "--config", settingsFile.string(), "publish", "--sim"};
    args.insert(args.end(), options.begin(), options.end());
    // argv points into the strings of args, so args must stay unchanged until the spawn is done.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of 1: the other way round, errors would go to the parent's standard
    // output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A failed spawn does not throw; it shows only as running() being false.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

CellProcess::~CellProcess()
{
    // Besides having nothing to end, kill with -1 would signal every process this user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // With WNOHANG waitpid gives 0 while the child runs, and its pid once it has ended and been
    // reaped.
    if (!eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::milliseconds(5000))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
}

void CellProcess::kill9()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once reaped, the number may be given to another process, which the destructor must not
    // signal.
    pid_ = -1;
}

}  // namespace quv::test
