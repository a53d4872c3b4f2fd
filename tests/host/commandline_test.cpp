// The operator program's command line by the conventions: --help and --version, an unknown
// option is wrong usage (exit 2, nothing started), --opt=value means --opt value, Qt's own
// options go to Qt; read in-process, and as the program itself for its exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commandline.h"
#include "common/temp_folder.h"
#include "hostcell.h"

namespace quv::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Checks which options the operator program accepts, what it answers to wrong ones, and which exit
// code it ends with. The in-process tests go through parse(), which folds the parser's result and
// its two output streams into one Parsed, so a row of a table can be compared field by field. The
// program tests go through runProgram(), which starts the executable in a temporary folder, and
// then read its output back with fileText(). The output files are overwritten by the next run, so
// a row has to be checked before the following one starts.
struct Parsed {
    std::optional<host::HostCommandLine> options;
    // Stays -1 when the parser returned options, so it cannot be mistaken for the 0 of --help or
    // the 2 of wrong usage.
    int exitCode = -1;
    std::string out, err;
};

Parsed parse(std::vector<std::string> args)
{
    // The parser expects the program's name first, as in argv; it comes back as the first entry of
    // qtArguments.
    args.insert(args.begin(), "quvdiag-host");
    std::ostringstream out, err;
    const auto r = host::parseCommandLine(args, out, err);
    Parsed p;
    // The parser returns either an exit code, meaning the program ends here, or the options to
    // start with; exactly one of the two is filled in.
    if (const int* code = std::get_if<int>(&r)) p.exitCode = *code;
    else p.options = std::get<host::HostCommandLine>(r);
    p.out = out.str();
    p.err = err.str();
    return p;
}

TEST(HostCommandLine, ValuesFollowTheirOptionOrAreJoinedWithAnEqualsSign)
{
    struct Case {
        const char* what;
        std::vector<std::string> separate, joined;
    };
    // Both spellings of a row must give the same options. The -platform row also crosses the
    // dashes: --platform=offscreen has to reach Qt as the same arguments as -platform offscreen.
    const Case cases[] = {
        {"--config", {"--config", "cell.conf"}, {"--config=cell.conf"}},
        {"--zoom", {"--zoom", "2"}, {"--zoom=2"}},
        {"--size", {"--size", "640x480"}, {"--size=640x480"}},
        {"--lang", {"--lang", "de"}, {"--lang=de"}},
        {"--panel", {"--panel", "history"}, {"--panel=history"}},
        {"--script, --snapshot", {"--script", "ops.txt", "--snapshot", "a.png"}, {"--script=ops.txt", "--snapshot=a.png"}},
        {"--history-file", {"--history-file", "h.csv"}, {"--history-file=h.csv"}},
        {"--vnc-password-file", {"--vnc-password-file", "p"}, {"--vnc-password-file=p"}},
        {"--watch --cell", {"--watch", "--cell", "hall-2"}, {"--watch", "--cell=hall-2"}},
        {"-platform", {"-platform", "offscreen"}, {"--platform=offscreen"}},
        {"-style", {"-style", "Fusion"}, {"-style=Fusion"}},
    };
    for (const auto& c : cases) {
        const Parsed a = parse(c.separate), b = parse(c.joined);
        // Both must have parsed before the fields below are read through the optionals; the
        // parsers' error texts say which spelling was refused.
        ASSERT_TRUE(a.options && b.options) << c.what << ": " << a.err << b.err;
        // All these fields are compared for each row, not just the one its option sets, so a
        // spelling that also disturbs another option shows up. Equality alone would hold if both
        // spellings were ignored, which is why actual values are checked after the loop.
        EXPECT_EQ(a.options->config, b.options->config) << c.what;
        EXPECT_EQ(a.options->host.zoom, b.options->host.zoom) << c.what;
        EXPECT_EQ(a.options->host.size, b.options->host.size) << c.what;
        EXPECT_EQ(a.options->lang, b.options->lang) << c.what;
        EXPECT_EQ(a.options->host.showHistory, b.options->host.showHistory) << c.what;
        EXPECT_EQ(a.options->script, b.options->script) << c.what;
        EXPECT_EQ(a.options->snapshot, b.options->snapshot) << c.what;
        EXPECT_EQ(a.options->host.historyFile, b.options->host.historyFile) << c.what;
        EXPECT_EQ(a.options->vncPasswordFile, b.options->vncPasswordFile) << c.what;
        EXPECT_EQ(a.options->cell, b.options->cell) << c.what;
        EXPECT_EQ(a.options->qtArguments, b.options->qtArguments) << c.what;
    }
    // And what they mean.
    const Parsed p = parse({"--config=cell.conf", "--zoom=1.5", "--size=800x600", "--panel=history", "--sim", "--lamps", "--glyphs",
                            "-platform", "offscreen", "-reverse", "-qmljsdebugger=port:1234"});
    ASSERT_TRUE(p.options) << p.err;
    EXPECT_EQ(p.options->config, fs::path("cell.conf"));
    // 1.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(p.options->host.zoom, 1.5);
    EXPECT_EQ(p.options->host.size, QSize(800, 600));
    EXPECT_TRUE(p.options->host.showHistory);
    EXPECT_TRUE(p.options->host.sim && p.options->host.lamps && p.options->glyphs);
    EXPECT_TRUE(p.options->platformGiven);
    // Qt's options keep their order behind the program's name, and the program's own, such as
    // --zoom=1.5, are left out. -reverse stands without a value, and -qmljsdebugger=port:1234
    // stays one argument.
    EXPECT_EQ(p.options->qtArguments,
              (std::vector<std::string>{"quvdiag-host", "-platform", "offscreen", "-reverse", "-qmljsdebugger=port:1234"}));
    // Remembering the layout is the default; the next line shows --snapshot turning it off.
    EXPECT_TRUE(p.options->host.remember);
    EXPECT_FALSE(parse({"--snapshot=a.png"}).options->host.remember) << "a snapshot keeps no layout";
    const Parsed publishing = parse({"--publish", "--sparkplug"});
    ASSERT_TRUE(publishing.options) << publishing.err;
    EXPECT_TRUE(publishing.options->publish && publishing.options->sparkplug);
    EXPECT_FALSE(parse({"--publish"}).options->sparkplug);
}

TEST(HostCommandLine, WrongUsageExitsWith2AndNamesWhatIsWrong)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;  // the line before the usage
    };
    // The rows go from words the parser cannot place, through values out of range, to options that
    // do not fit together. After a bare --, even --sim counts as a plain argument. Zoom is tried
    // on both sides of its range: 0 is excluded and 9 is above 8. --cell= does carry a value, an
    // empty one, so it is refused for the name and not as a missing value.
    const Case cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"-x"}, "Unknown option 'x'."},
        {{"--sim=yes"}, "Unexpected value after '--sim'."},
        {{"-reverse=1"}, "Unexpected value after '-reverse'."},
        {{"--zoom"}, "Missing value after '--zoom'."},
        {{"-platform"}, "Missing value after '-platform'."},
        {{"cell.conf"}, "unexpected argument 'cell.conf'"},
        {{"--", "--sim"}, "unexpected argument '--sim'"},
        {{"--zoom=0"}, "--zoom takes a factor from above 0 to 8"},
        {{"--zoom", "9"}, "--zoom takes a factor from above 0 to 8"},
        {{"--size=640"}, "--size takes WIDTHxHEIGHT in pixels, e.g. 640x480"},
        {{"--panel=tree"}, "--panel takes errors or history"},
        {{"--watch", "--cell="}, "--cell needs a NAME"},
        {{"--publish", "--watch"}, "--publish and --watch exclude each other"},
        {{"--cell=a"}, "--cell goes with --watch"},
        {{"--sparkplug"}, "--sparkplug goes with --publish"},
        {{"--watch", "--sparkplug"}, "--sparkplug goes with --publish"},
        {{"--watch", "--sim"}, "--watch shows remote cells: --sim, --history-file and --script do not apply"},
    };
    // Taken from --help, so that the usage printed after an error must be the same text, without
    // repeating it here.
    const std::string usage = parse({"--help"}).out;
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.exitCode, 2) << c.args.front();
        // The whole error output is compared: the program's name, one message, then the usage. A
        // second message would fail the row.
        EXPECT_EQ(p.err, "quvdiag-host: " + std::string(c.message) + "\n" + usage) << c.args.front();
        EXPECT_TRUE(p.out.empty()) << c.args.front();
    }
}

TEST(HostCommandLine, HelpAndVersionPrintAndEndAtOnce)
{
    // The first element names its type because the list's element type is deduced from it; the
    // bare braces after it convert to that. The last row shows that --help wins among other valid
    // options.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {"--sim", "--help", "--zoom=2"}}) {
        const Parsed p = parse(args);
        EXPECT_EQ(p.exitCode, 0);
        // help2man reads the synopsis from the lines that start with "Usage:".
        EXPECT_THAT(p.out, StartsWith("Usage: quvdiag-host [OPTION]... [QT-OPTION]...\n"));
        EXPECT_TRUE(p.err.empty());
    }
    const Parsed usage = parse({"--help"});
    // The line break and two blanks before the name require the option to begin a line of its own;
    // a mention inside another option's description does not count.
    for (const char* option : {"--config FILE", "--sim", "--zoom F", "--size WxH", "--lang L", "--lamps", "--glyphs", "--script FILE",
                               "--snapshot FILE", "--history-file FILE", "--panel P", "--vnc-password-file FILE", "--vnc-control",
                               "--publish", "--sparkplug", "--watch", "--cell NAME", "-h, --help", "--version", "-platform NAME"})
        EXPECT_THAT(usage.out, HasSubstr("\n  " + std::string(option))) << option;
    const Parsed version = parse({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quvdiag-host " QUVDIAG_PROJECT_VERSION "\n");
}

// Runs program with args in folder, its standard output and error to out.txt and err.txt there;
// its exit code. No display of any kind: a program that went past its command line would try to
// serve itself over VNC and fail with 1 for want of a password file.
int runProgram(const fs::path& folder, const fs::path& program, const std::string& args)
{
    // The shell changes folder first, so relative names in args, such as shot.png, land in folder,
    // while program has to be an absolute path. QT_QPA_PLATFORM is removed because the tests' main
    // sets it to offscreen and the child would inherit it. args stands unquoted so that the shell
    // splits it into words; a path inside it must hold no blanks. timeout ends a program that
    // hangs after 60 seconds, with an exit code no row expects.
    const std::string command = "cd '" + folder.string() + "' && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                program.string() + "' " + args + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code itself; -1 stands for a shell that did not
    // exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string fileText(const fs::path& file)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program itself: the exit codes, and that an option is taken, never ignored.
TEST(HostProgram, TheCommandLineDecidesWhatStartsAndTheExitCode)
{
    Cell cell;
    const TempFolder out("quvdiag-host-options");
    const auto run = [&](const std::string& args) { return runProgram(out.path(), QUVDIAG_HOST_PATH, args); };
    const auto text = [&](const char* name) { return fileText(out.path() / name); };
    struct Case {
        std::string args;
        int rc;
        const char* stdoutStart;  // "" for nothing
        std::string stderrHas;    // "" for nothing
    };
    const std::string conf = cell.conf().string();
    // Exit code 2 is wrong usage; 1 is a command line that was understood but could not be carried
    // out, such as a settings file that is not there. With --snapshot the program needs neither a
    // display nor a VNC password, so the same options without it end with 1.
    const Case cases[] = {
        {"--version", 0, "quvdiag-host " QUVDIAG_PROJECT_VERSION "\n", ""},
        {"--help", 0, "Usage: quvdiag-host ", ""},
        {"--bogus", 2, "", "quvdiag-host: Unknown option 'bogus'.\nUsage: "},
        {"-x --sim", 2, "", "Unknown option 'x'."},
        {"--config=/no/such.conf --sim", 1, "", "Platform settings file not found: /no/such.conf"},
        {"--config=" + conf + " --sim", 1, "", "no VNC password file"},
        {"--config=" + conf + " --sim --snapshot=shot.png", 0, "", ""},
        {"--config " + conf + " --sim -platform offscreen --snapshot shot2.png", 0, "", ""},
        // The edge node's group is read with the settings, before any window.
        {"--config=" + conf + " --sim --publish --sparkplug --snapshot=shot3.png", 1, "",
         "GroupId= (required for Sparkplug B: the group of the edge node) in " + conf + " (380)"},
    };
    for (const auto& c : cases) {
        // The run has to come first: the checks below read the files it leaves behind.
        EXPECT_EQ(run(c.args), c.rc) << c.args << "\n" << text("err.txt");
        EXPECT_THAT(text("out.txt"), StartsWith(c.stdoutStart)) << c.args;
        // Any text starts with an empty string, so the check above proves nothing for such rows
        // and emptiness is tested on its own.
        if (!*c.stdoutStart) {
            EXPECT_TRUE(text("out.txt").empty()) << c.args << ": " << text("out.txt");
        }
        EXPECT_THAT(text("err.txt"), HasSubstr(c.stderrHas)) << c.args;
    }
    // file_size throws when the file is missing, so a picture that was never written fails the
    // test too.
    EXPECT_TRUE(fs::file_size(out.path() / "shot.png") > 0);
    EXPECT_TRUE(fs::file_size(out.path() / "shot2.png") > 0);
}

#ifdef QUVDIAG_HOST_MQTT_MODULE
// The MQTT side is a module the program loads for --publish and --watch alone: a copy of the
// program without the module beside it starts, and fails those two with the loader's reason.
TEST(HostProgram, WithoutItsMqttModuleOnlyPublishingAndWatchingFail)
{
    Cell cell;
    const TempFolder out("quvdiag-host-no-module");
    const fs::path program = out.path() / "quvdiag-host";
    // Just the executable is copied, which leaves the module out of the folder where the program
    // looks for it.
    fs::copy_file(QUVDIAG_HOST_PATH, program);
    const std::string conf = "--config=" + cell.conf().string();
    // The loader is expected to name the module's full path beside the copy, not beside the
    // original program.
    const std::string missing = "quvdiag-host: Error in loading DLL: the MQTT side " + (out.path() / QUVDIAG_HOST_MQTT_MODULE).string() +
                                ": cannot open shared object file: No such file or directory (48)\n";
    struct Case {
        std::string args;
        int rc;
        std::string err;  // "" for nothing
    };
    const Case cases[] = {
        {conf + " --sim --snapshot=shot.png", 0, ""},
        {conf + " --sim --publish --snapshot=shot2.png", 1, missing},
        {conf + " --watch --snapshot=shot3.png", 1, missing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runProgram(out.path(), program, c.args), c.rc) << c.args << "\n" << fileText(out.path() / "err.txt");
        if (!c.err.empty()) {
            EXPECT_EQ(fileText(out.path() / "err.txt"), c.err) << c.args;
        }
    }
    EXPECT_TRUE(fs::file_size(out.path() / "shot.png") > 0);
    // Publishing failed before the picture was taken, so no file may be left.
    EXPECT_FALSE(fs::exists(out.path() / "shot2.png"));
}
#endif

}  // namespace
}  // namespace quv::test
