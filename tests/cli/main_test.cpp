// quvdiag-cli as a program: its options, its commands and its exit codes (0 done, 1 a failure,
// 2 wrong usage), with what it prints on standard output and standard error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/quvtest.h"

namespace quv {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Adjacent literals are joined at compile time, so QUVDIAG_SOURCE_DIR has to be defined as a
// string literal.
const std::string kConf = QUVDIAG_SOURCE_DIR "/examples/sim/quvdiag.conf";

// rc stays -1 when std::system fails or the shell doesn't exit normally, so such a run matches
// none of the expected exit codes 0, 1 and 2.
struct Finished {
    int rc = -1;
    std::string out;
    std::string err;
};

// Makes arg one word for the shell. A single quote inside closes the quoted part, adds an escaped
// quote and opens a new part, so it's becomes 'it'\''s'. Nothing else is special between single
// quotes; blanks, $ and an empty argument reach the program unchanged.
std::string quoted(const std::string& arg)
{
    std::string r = "'";
    for (char c : arg) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// A file that can't be opened gives the empty text, not an error. Binary mode keeps line ends as
// they were written, which the exact comparisons rely on.
std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the program with args, without QUVDIAG_CONFIG from the environment of the tests; env
// holds NAME=VALUE settings of its own.
Finished cli(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
    const test::TempFolder folder("quvdiag-cli");
    // timeout: a command that hangs (on a FIFO, say) fails its test with 124 instead of hanging it.
    std::string command = "timeout 30 env -u QUVDIAG_CONFIG";
    for (const auto& e : env) command += " " + quoted(e);
    command += " " + quoted(QUVDIAG_CLI_PATH);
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
    // help2man reads the synopsis from the lines that start with "Usage:".
    EXPECT_TRUE(usage.starts_with("Usage: quvdiag-cli [OPTION]... COMMAND [ARGS]...\n  or:  quvdiag-cli --help | --version\n")) << usage;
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
        {"an option without its value", {"text", "QuvDiagNodeReady", "--lang"}, "quvdiag-cli: --lang needs a language\n"},
        {"a value-less --config at the end", {"--config"}, "quvdiag-cli: --config needs a FILE\n"},
        {"an unknown option before the command", {"--bogus", "text", "QuvDiagNodeReady"}, "quvdiag-cli: unknown option '--bogus'\n"},
        {"a short unknown option", {"-x", "text", "QuvDiagNodeReady"}, "quvdiag-cli: unknown option '-x'\n"},
        {"an unknown option of a command, joined to a value", {"--config", kConf, "poll", "--fast=1"},
         "quvdiag-cli: poll takes [--sim] [--count N], not '--fast'\n"},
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
    // The whole of standard error is compared here: unlike wrong usage, a failure doesn't repeat
    // the usage text.
    const Finished missing = cli({"--config", "/no/such/quvdiag.conf", "text", "QuvDiagNodeReady"});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_THAT(missing.out, IsEmpty());
    EXPECT_EQ(missing.err, "quvdiag-cli: Platform settings file not found: /no/such/quvdiag.conf (53)\n");

    const test::TempFolder folder("quvdiag-cli-image");
    // The image ends after its title, without the node count and the values that the reader needs.
    const auto image = folder.write("image.dat", "only a title\r\n");
    const Finished bad = cli({"--config", kConf, "eval", image.string()});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_THAT(bad.out, IsEmpty());
    EXPECT_THAT(bad.err, StartsWith("quvdiag-cli: eval: " + image.string() + " is missing or not a driver image"));
}

// Every operation a command refuses exits with 1 and says why on standard error, as a failure
// of the tool does; what a command answers on standard output before (ini-set's {"ok":false})
// stays. A FIFO or an oversized file in place of an input is refused at once.
TEST(CliMain, EveryRefusedOperationExitsWith1AndSaysWhy)
{
    const test::TempFolder folder("quvdiag-cli-refused");
    const fs::path dir = folder.path();
    const auto readOnly = folder.write("readonly.ini", "[A]\nk=1\n");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto ini = folder.write("ok.ini", "[A]\nk=1\n");
    // Opening a FIFO for reading blocks while nobody writes to it. A command that opened it before
    // checking its kind would hang until timeout ends it with 124, and miss the expected 1.
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Stretches a one-byte file to size; the added part reads as zero bytes and takes hardly any
    // disk space where the file system supports holes.
    const auto oversized = [&](const char* name, std::uintmax_t size) {
        const auto p = folder.write(name, "x");
        fs::resize_file(p, size);  // sparse
        return p.string();
    };
    // Each file is one byte over its limit: 2^20 + 1 = 1048577 bytes for the INI file and the
    // script, 64 * 2^20 + 1 = 67108865 for the scenario. If a limit changes, its size here and the
    // text expected in the cases have to follow.
    const std::string bigIni = oversized("big.ini", (std::uintmax_t{1} << 20) + 1);
    const std::string bigScenario = oversized("big.scn", (std::uintmax_t{64} << 20) + 1);
    const std::string bigScript = oversized("big.txt", (std::uintmax_t{1} << 20) + 1);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* out;     // standard output, exactly
        // A std::string, unlike out, because some expected parts are built from the temporary
        // paths at run time.
        std::string err;     // a part of standard error
    };
    // Only the ini-set rows answer on standard output before they fail; for the other commands it
    // has to stay empty.
    const Case cases[] = {
        {"ini-set of a read-only file", {"ini-set", readOnly.string(), "A", "k", "2"}, "{\"ok\":false}\n", "quvdiag-cli: ini-set: [A] k cannot be written"},
        {"ini-set in a missing folder", {"ini-set", (dir / "none/x.ini").string(), "A", "k", "2"}, "{\"ok\":false}\n", "(75)"},
        {"ini-set of a key with =", {"ini-set", ini.string(), "A", "k=v", "2"}, "{\"ok\":false}\n", "quvdiag-cli: ini-set: [A] k=v"},
        {"ini-get of a FIFO", {"ini-get", fifo.string(), "A", "k"}, "", "Not a regular file: " + fifo.string() + " (75)"},
        {"ini-get of a file over the INI limit", {"ini-get", bigIni, "A", "k"}, "", "(over 1 MiB) (14)"},
        {"script of a missing file", {"script", (dir / "none.txt").string()}, "", "File not found: " + (dir / "none.txt").string() + " (53)"},
        {"script of a FIFO", {"script", fifo.string()}, "", "Not a regular file"},
        {"script over its limit", {"script", bigScript}, "", "(over 1 MiB) (14)"},
        {"play of a FIFO", {"play", fifo.string(), "--to", (dir / "out.dat").string()}, "", "Not a regular file"},
        {"play of a scenario over its limit", {"play", bigScenario, "--to", (dir / "out.dat").string()}, "", "(over 64 MiB) (14)"},
        {"eval of a FIFO", {"eval", fifo.string()}, "", fifo.string()},
        {"record into a missing folder", {"record", "--sim", "--for", "1", (dir / "none/out.scn").string()}, "", "(75)"},
    };
    for (const auto& c : cases) {
        // Each case starts with the same existing configuration, so that the refusal comes from
        // the operation and not from missing settings.
        std::vector<std::string> args = {"--config", kConf};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Finished r = cli(args);
        EXPECT_EQ(r.rc, 1) << c.what << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_THAT(r.err, ::testing::HasSubstr(c.err)) << c.what;
    }
    // A refused write leaves the file as it was: k is still 1 in both, and the key k=v has added
    // no line. This has to be checked before the successful ini-set below, which changes ok.ini.
    EXPECT_EQ(readAll(readOnly), "[A]\nk=1\n");
    EXPECT_EQ(readAll(ini), "[A]\nk=1\n");

    // Not refusals: a missing file or key is an answer of its own.
    const Finished missing = cli({"--config", kConf, "ini-get", (dir / "none.ini").string(), "A", "k"});
    // Here found tells the caller that there is no such entry; value then holds three inverted
    // question marks in place of a text.
    EXPECT_EQ(missing.rc, 0);
    EXPECT_EQ(missing.out, "{\"found\":false,\"value\":\"\u00BF\u00BF\u00BF\"}\n");
    // The same file and section as in the refused k=v case, so that refusal was due to the key and
    // not to the file.
    const Finished written = cli({"--config", kConf, "ini-set", ini.string(), "A", "k", "2"});
    EXPECT_EQ(written.rc, 0);
    EXPECT_EQ(written.out, "{\"ok\":true}\n");
}

// poll over the driver emulator through every driver channel: each reads the emulated cell. A
// helper that cannot be started leaves nothing to read, and the command says so and fails
// instead of printing an empty circuit.
TEST(CliMain, PollReadsTheDriverThroughEveryChannelAndFailsWhenTheHelperCannotStart)
{
    const test::TempFolder folder("quvdiag-cli-channels");
    const std::string sim = QUVDIAG_SOURCE_DIR "/examples/sim";
    const std::vector<std::string> env = {"QUVFUNC_EMU_SCENARIO=" QUVDIAG_SOURCE_DIR "/examples/emu/scenario.ini"};
    const auto settings = [&](const std::string& name, const std::string& channel, const std::string& helper) {
        return folder
            .write(name, "[Platform]\nRegistry=" + sim + "/registry.reg\nDriveC=" + sim + "/c\nDriver=" QUVFUNC_EMU_PATH
                             "\nLanguage=keys\nDriverChannel=" + channel + "\n" + (helper.empty() ? "" : "DriverHelper=" + helper + "\n"))
            .string();
    };
    for (const char* channel : {"direct", "worker", "isolated"}) {
        const Finished r = cli({"--config", settings(std::string(channel) + ".conf", channel, ""), "poll", "--count", "2"}, env);
        EXPECT_EQ(r.rc, 0) << channel << "\n" << r.err;
        EXPECT_THAT(r.out, StartsWith(R"j({"rc":6,"iInitOk":0,"iExistNode":10,)j")) << channel;
        EXPECT_THAT(r.out, ::testing::HasSubstr("\n" R"j({"rc":5,"iInitOk":0,"iExistNode":10,)j")) << channel;
    }
    const std::string missing = (folder.path() / "none/quvdiag-driverhost").string();
    for (const char* command : {"poll", "record"}) {
        std::vector<std::string> args = {"--config", settings("missing.conf", "isolated", missing), command};
        if (std::string(command) == "record") args.insert(args.end(), {"--for", "1", (folder.path() / "out.scn").string()});
        const Finished r = cli(args, env);
        EXPECT_EQ(r.rc, 1) << command;
        EXPECT_THAT(r.out, IsEmpty()) << command;
        EXPECT_THAT(r.err, StartsWith(std::string("quvdiag-cli: ") + command + ": the driver cannot be reached: ")) << command;
        EXPECT_THAT(r.err, ::testing::HasSubstr(missing + " could not be started: No such file or directory")) << command;
        EXPECT_THAT(r.err, ::testing::EndsWith(" (287)\n")) << command;
    }
}

TEST(CliMain, OptionsAreTakenBeforeAndAfterTheCommand)
{
    const Finished en = cli({"--config", kConf, "--lang", "en", "text", "QuvDiagNodeReady"});
    EXPECT_EQ(en.rc, 0);
    EXPECT_EQ(en.out, "Ready\n");
    EXPECT_THAT(en.err, IsEmpty());
    // Both options now follow the command and its KEY, and in the opposite order. Bereit instead
    // of Ready shows that --lang still took effect there.
    const Finished de = cli({"text", "QuvDiagNodeReady", "--lang", "de", "--config", kConf});
    EXPECT_EQ(de.rc, 0);
    EXPECT_EQ(de.out, "Bereit\n");
    // The last value of an option given twice counts.
    EXPECT_EQ(cli({"--config", kConf, "--lang", "de", "--lang", "en", "text", "QuvDiagNodeReady"}).out, "Ready\n");
}

// The conventions of a command line: --version, an option's value joined with '=' or following
// it, before or after the command, '--' ending the options; the exit codes stay 0, 1 and 2.
TEST(CliMain, OptionsFollowTheConventions)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int rc;
        std::string out;  // standard output, exactly
    };
    const std::string ready = "Ready\n";
    const Case cases[] = {
        {"--version", {"--version"}, 0, "quvdiag-cli " QUVDIAG_PROJECT_VERSION "\n"},
        {"--version after a command", {"text", "QuvDiagNodeReady", "--version"}, 0, "quvdiag-cli " QUVDIAG_PROJECT_VERSION "\n"},
        {"--config=FILE", {"--config=" + kConf, "--lang=en", "text", "QuvDiagNodeReady"}, 0, ready},
        {"--config FILE after the command", {"text", "QuvDiagNodeReady", "--lang", "en", "--config", kConf}, 0, ready},
        {"=-forms after the command", {"text", "QuvDiagNodeReady", "--lang=en", "--config=" + kConf}, 0, ready},
        {"a command's option joined to its value", {"--config", kConf, "describe", "x", "--errprot=0,0,0,0,0,0,0"}, 0, {}},
        {"after -- every word as it is", {"--config", kConf, "--lang", "en", "text", "--", "--lang"}, 0, "--lang\n"},
        {"a missing settings file", {"--config=/no/such.conf", "text", "QuvDiagNodeReady"}, 1, {}},
        {"an unknown option", {"--bogus"}, 2, {}},
    };
    for (const auto& c : cases) {
        const Finished r = cli(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.what << "\n" << r.err;
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out) << c.what;
        }
        if (c.rc == 0) {
            EXPECT_THAT(r.err, IsEmpty()) << c.what;
        }
        if (c.rc == 2) {
            EXPECT_THAT(r.err, ::testing::HasSubstr("\nUsage: quvdiag-cli ")) << c.what;
        }
    }
    // A command's joined option means what the separate one means.
    EXPECT_EQ(cli({"--config", kConf, "poll", "--sim", "--count=2"}).out, cli({"--config", kConf, "poll", "--sim", "--count", "2"}).out);
}

}  // namespace
}  // namespace quv
