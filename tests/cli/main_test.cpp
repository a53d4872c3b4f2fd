// quvdiag-cli as a program: its options, its commands and its exit codes (0 done, 1 a failure,
// 2 wrong usage), with what it prints on standard output and standard error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/quvtest.h"

namespace quv {
namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::string kConf = QUVDIAG_SOURCE_DIR "/examples/sim/quvdiag.conf";

struct Finished {
    int rc = -1;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& arg)
{
    std::string r = "'";
    for (char c : arg) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the program with args, without QUVDIAG_CONFIG from the environment of the tests.
Finished cli(const std::vector<std::string>& args)
{
    const test::TempFolder folder("quvdiag-cli");
    std::string command = "env -u QUVDIAG_CONFIG " + quoted(QUVDIAG_CLI_PATH);
    for (const auto& a : args) command += " " + quoted(a);
    command += " </dev/null >" + quoted((folder.path() / "out").string()) + " 2>" + quoted((folder.path() / "err").string());
    const int status = std::system(command.c_str());
    Finished r;
    if (status != -1 && WIFEXITED(status)) r.rc = WEXITSTATUS(status);
    r.out = readAll(folder.path() / "out");
    r.err = readAll(folder.path() / "err");
    return r;
}

// What --help prints; wrong usage repeats it after its message.
std::string usageText() { return cli({"--help"}).out; }

TEST(CliMain, HelpPrintsTheUsageAndSucceeds)
{
    const std::string usage = usageText();
    EXPECT_TRUE(usage.starts_with("usage: quvdiag-cli [--config FILE] [--lang L] COMMAND [ARGS]\ncommands:\n")) << usage;
    for (const char* command : {"text", "ini-get", "ini-set", "platform", "poll", "eval", "script"})
        EXPECT_NE(usage.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {"text", "--help"},
                                                 {"--config", "/no/such.conf", "frobnicate", "-h"}}) {
        const Finished r = cli(args);
        EXPECT_EQ(r.rc, 0) << args.front();
        EXPECT_EQ(r.out, usage) << args.front();
        EXPECT_THAT(r.err, IsEmpty()) << args.front();
    }
}

TEST(CliMain, WrongUsageExitsWith2AndTheUsageOnStandardError)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* message;  // the line before the usage, "" for the usage alone
    };
    const Case cases[] = {
        {"no command", {}, ""},
        {"only options", {"--config", kConf, "--lang", "en"}, ""},
        {"unknown command", {"frobnicate", "x"}, "quvdiag-cli: unknown command 'frobnicate'\n"},
        {"an option without its value is no option", {"text", "QuvDiagNodeReady", "--lang"}, "quvdiag-cli: text takes one KEY\n"},
        {"a value-less --config at the end", {"--config"}, "quvdiag-cli: unknown command '--config'\n"},
        {"a command without its arguments", {"--config", kConf, "text"}, "quvdiag-cli: text takes one KEY\n"},
        {"too many arguments", {"--config", kConf, "ini-get", "a.ini", "S"}, "quvdiag-cli: ini-get takes FILE SECTION KEY\n"},
        {"an unknown option of a command", {"--config", kConf, "poll", "--fast"}, "quvdiag-cli: poll takes [--sim] [--count N], not '--fast'\n"},
    };
    const std::string usage = usageText();
    for (const auto& c : cases) {
        const Finished r = cli(c.args);
        EXPECT_EQ(r.rc, 2) << c.what;
        EXPECT_THAT(r.out, IsEmpty()) << c.what;
        EXPECT_EQ(r.err, c.message + usage) << c.what;
    }
}

TEST(CliMain, AFailureExitsWith1AndSaysWhatFailed)
{
    const Finished missing = cli({"--config", "/no/such/quvdiag.conf", "text", "QuvDiagNodeReady"});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_THAT(missing.out, IsEmpty());
    EXPECT_EQ(missing.err, "quvdiag-cli: Platform settings file not found: /no/such/quvdiag.conf (53)\n");

    const test::TempFolder folder("quvdiag-cli-image");
    const auto image = folder.write("image.dat", "only a title\r\n");
    const Finished bad = cli({"--config", kConf, "eval", image.string()});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_THAT(bad.out, IsEmpty());
    EXPECT_THAT(bad.err, StartsWith("quvdiag-cli: eval: " + image.string() + " is missing or not a driver image"));
}

TEST(CliMain, OptionsAreTakenBeforeAndAfterTheCommand)
{
    const Finished en = cli({"--config", kConf, "--lang", "en", "text", "QuvDiagNodeReady"});
    EXPECT_EQ(en.rc, 0);
    EXPECT_EQ(en.out, "Ready\n");
    EXPECT_THAT(en.err, IsEmpty());
    const Finished de = cli({"text", "QuvDiagNodeReady", "--lang", "de", "--config", kConf});
    EXPECT_EQ(de.rc, 0);
    EXPECT_EQ(de.out, "Bereit\n");
    // The last value of an option given twice counts.
    EXPECT_EQ(cli({"--config", kConf, "--lang", "de", "--lang", "en", "text", "QuvDiagNodeReady"}).out, "Ready\n");
}

}  // namespace
}  // namespace quv
