/*
 * Writes small settings files into a temporary folder, loads them with loadPlatformSettings and
 * compares the values, warnings or failure that come back with what the text asks for. The fixture
 * fixes the environment first, because the language and the choice of the settings file both
 * depend on it. Tests that check a bad value expect the load itself to fail, and the failure to
 * carry the offending text. The two tests after the fixture's own go without it: they set the
 * language variables themselves and check the choice among the .po files of a folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/quvtest.h"
#include "common/temp_installation.h"
#include "platform/settings.h"
#include "support/failure.h"
#include "common/scoped_env.h"

namespace quv::platform {
namespace {
namespace fs = std::filesystem;

// Googletest builds a new fixture for each test, so every test body starts with an empty choice of
// settings file, German as the language and a folder of its own.
class Settings : public ::testing::Test {
protected:
    // Returns the full path of the file, ready for loadPlatformSettings. Truncating lets a loop
    // reuse one name for all its cases. The stream is a temporary, closed at the end of its
    // statement, so the text is on disk before the caller loads it. A name with a folder in it
    // needs that folder to exist already, as ofstream creates none.
    fs::path write(const std::string& name, const std::string& text) const
    {
        const fs::path file = inst.root() / name;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        return file;
    }
    test::TempInstallation inst;
    // The language of the environment is LANG's: the variables before it are unset.
    test::ScopedEnv language{"LANGUAGE", std::nullopt};
    test::ScopedEnv lcAll{"LC_ALL", std::nullopt};
    test::ScopedEnv lcMessages{"LC_MESSAGES", std::nullopt};
    test::ScopedEnv lang{"LANG", "de_DE.UTF-8"};
    // Without this, a variable set on the machine would stand in for the default location wherever
    // a test passes std::nullopt.
    test::ScopedEnv config{"QUVDIAG_CONFIG", std::nullopt};
};

// The registry and the C drive default to names beside the settings file, not to names in the
// current folder or a fixed one; the driver's default is an absolute path.
TEST_F(Settings, MissingKeysTakeTheDefaults)
{
    const fs::path file = write("empty.conf", "[Platform]\n");
    const PlatformSettings s = loadPlatformSettings(file);
    EXPECT_EQ(s.file, file);
    EXPECT_EQ(s.registry, inst.root() / "registry.reg");
    EXPECT_EQ(s.driveC, inst.root() / "c");
    EXPECT_EQ(s.driver, "/usr/lib/quvdiag/libquvfunc-emu.so");
    EXPECT_EQ(s.language, "de");
    EXPECT_EQ(s.catalogues, defaultCatalogueFolder());
    EXPECT_EQ(s.codec, "windows-1252");
    EXPECT_TRUE(s.vncPasswordFile.empty()) << "no password file unless one is named";
}

// A ';' starts a remark only after a blank or a tab, and the blanks before it are dropped with it.
// "Language=" followed by blanks and a remark therefore counts as empty and falls back to the
// environment. The section name in small letters and the CR LF line ends are accepted as well.
TEST_F(Settings, RelativePathsAndRemarks)
{
    const fs::path file = write("remarks.conf",
                                "[platform]\r\n"
                                "Registry=reg/my.reg     ; the registry substitute (.reg text)\r\n"
                                "DriveC=c      ; the native folder that stands for C:\\\r\n"
                                "Driver=drivers/lib;x.so\r\n"
                                "Language=            ; de, en, keys; empty = from LANG\r\n"
                                "Catalogues=lang\t; a tab before the remark\r\n"
                                "Codec=ISO-8859-15 ; codec\r\n"
                                "VncPasswordFile=secret/vnc.passwd ; x11vnc -storepasswd\r\n");
    // Has to exist before the load: a relative catalogue folder that is absent is replaced by the
    // default one and adds a warning, which would break two of the expectations below.
    fs::create_directory(inst.root() / "lang");
    // The environment's language, chosen among the catalogues there.
    std::ofstream(inst.root() / "lang/de.po").flush();
    const PlatformSettings s = loadPlatformSettings(file);
    EXPECT_TRUE(s.warnings.empty());
    EXPECT_EQ(s.vncPasswordFile, inst.root() / "secret/vnc.passwd");
    EXPECT_EQ(s.registry, inst.root() / "reg/my.reg");
    EXPECT_EQ(s.driveC, inst.root() / "c");
    EXPECT_EQ(s.driver, inst.root() / "drivers/lib;x.so");  // no blank before ';': part of the name
    EXPECT_EQ(s.language, "de");
    EXPECT_EQ(s.catalogues, inst.root() / "lang");
    // The codec's name comes back in small letters, however the file writes it.
    EXPECT_EQ(s.codec, "iso-8859-15");
}

// A settings file copied away from its tree (the example cell names the source tree's
// catalogues) must not leave the display without texts, nor send it to a folder outside the
// installation: a relative folder that is not there gives way to the installation's, with a
// warning. An absolute folder is taken as meant, and fails later if it is not there.
TEST_F(Settings, ACatalogueFolderThatIsNotThere)
{
    // The only folder made here, so of the relative values below just "lang" can be found.
    fs::create_directory(inst.root() / "lang");
    const fs::path absent = inst.root() / "absent";
    // The last case's value points into the string held by absent, which therefore has to outlive
    // the table.
    struct Case { const char* value; fs::path catalogues; bool warned; };
    const Case cases[] = {
        {"../../data/lang", defaultCatalogueFolder(), true},
        {"absent", defaultCatalogueFolder(), true},
        {"lang", inst.root() / "lang", false},
        {"", defaultCatalogueFolder(), false},
        {absent.c_str(), absent, false},
    };
    for (const auto& c : cases) {
        const fs::path file = write("catalogues.conf", std::string("[Platform]\nCatalogues=") + c.value + "\n");
        const PlatformSettings s = loadPlatformSettings(file);
        EXPECT_EQ(s.catalogues, c.catalogues) << c.value;
        // Asserted rather than expected, because front() below must not be called on an empty
        // list.
        ASSERT_EQ(s.warnings.size(), c.warned ? 1u : 0u) << c.value;
        if (c.warned) {
            EXPECT_THAT(s.warnings.front(), ::testing::AllOf(::testing::HasSubstr(file.string()),
                                                             ::testing::HasSubstr(defaultCatalogueFolder().string())))
                << c.value;
        }
    }
}

// Inside quotes a blank followed by ';' does not end the value, as it would without them. Both
// kinds of quotes are stripped, and an absolute path is not joined to the folder of the settings
// file.
TEST_F(Settings, AbsoluteAndQuotedPaths)
{
    // Saved by an editor that marks UTF-8 files: the mark must not hide the section.
    const fs::path file = write("quoted.conf",
                                "\xEF\xBB\xBF[Platform]\n"
                                "DriveC=\"/srv/drive ;c\"   ; quoted, so the ';' is part of it\n"
                                "Registry='/srv/my registry.reg'\n"
                                "Language=keys\n");
    const PlatformSettings s = loadPlatformSettings(file);
    EXPECT_EQ(s.driveC, "/srv/drive ;c");
    EXPECT_EQ(s.registry, "/srv/my registry.reg");
    EXPECT_EQ(s.language, "keys");
}

// The option wins over QUVDIAG_CONFIG, which wins over the fixed path. Only the location is asked
// for, so none of these files has to exist.
TEST_F(Settings, WhichFileIsRead)
{
    EXPECT_EQ(settingsFileLocation(std::nullopt), "/etc/quvdiag/quvdiag.conf");
    // Stays set to the end of the test, so the last expectation has the option compete with it.
    test::ScopedEnv env("QUVDIAG_CONFIG", "/from/env.conf");
    EXPECT_EQ(settingsFileLocation(std::nullopt), "/from/env.conf");
    EXPECT_EQ(settingsFileLocation(fs::path("/from/option.conf")), "/from/option.conf");
}

// A file named by the option or by the variable must be readable; defaults replace only a missing
// file at the default location. A folder does exist, so it gives a different error number from a
// missing file.
TEST_F(Settings, ANamedFileThatCannotBeReadFails)
{
    const fs::path missing = inst.root() / "missing.conf";
    struct Case { const char* how; std::optional<fs::path> option; std::optional<std::string> env; fs::path named;
                  int32_t number; };
    const Case cases[] = {
        {"option", missing, std::nullopt, missing, errFileNotFound},
        {"environment", std::nullopt, missing.string(), missing, errFileNotFound},
        {"a folder", inst.root(), std::nullopt, inst.root(), errPathFileAccess},
    };
    for (const auto& c : cases) {
        // Set anew for each case; the cases that use the option leave it unset.
        test::ScopedEnv env("QUVDIAG_CONFIG", c.env);
        EXPECT_TRUE(test::failsWith([&] { loadPlatformSettings(c.option); }, c.number, c.named.string())) << c.how;
    }
}

TEST_F(Settings, AnUnknownCodecFails)
{
    const fs::path file = write("codec.conf", "[Platform]\nCodec=ebcdic\n");
    EXPECT_TRUE(test::failsWith([&] { loadPlatformSettings(file); }, errInvalidCall,
                                ::testing::AllOf(::testing::HasSubstr("ebcdic"), ::testing::HasSubstr(file.string()))));
}

TEST_F(Settings, TheDriverChannelKeys)
{
    using namespace std::chrono_literals;
    const PlatformSettings defaults = loadPlatformSettings(write("empty.conf", "[Platform]\n"));
    EXPECT_EQ(defaults.driverChannel.kind, DriverChannelKind::Worker);
    EXPECT_EQ(defaults.driverChannel.deadlines.call, 25ms);
    EXPECT_EQ(defaults.driverChannel.deadlines.start, 1000ms);
    EXPECT_EQ(defaults.driverChannel.restartDelay, 200ms);
    EXPECT_TRUE(defaults.driverChannel.helper.empty());

    // Deadlines and the delay are plain numbers of milliseconds, and a relative helper is joined
    // to the folder of the settings file.
    const PlatformSettings s = loadPlatformSettings(write("channel.conf",
                                                          "[Platform]\n"
                                                          "DriverChannel=Isolated   ; remark\n"
                                                          "DriverDeadline=40\n"
                                                          "DriverStartDeadline=2500\n"
                                                          "DriverHelper=bin/helper\n"
                                                          "DriverRestartDelay=30\n"));
    EXPECT_EQ(s.driverChannel.kind, DriverChannelKind::Isolated);
    EXPECT_EQ(s.driverChannel.deadlines.call, 40ms);
    EXPECT_EQ(s.driverChannel.deadlines.start, 2500ms);
    EXPECT_EQ(s.driverChannel.helper, inst.root() / "bin/helper");
    EXPECT_EQ(s.driverChannel.restartDelay, 30ms);
    EXPECT_EQ(loadPlatformSettings(write("direct.conf", "[Platform]\nDriverChannel=direct\n")).driverChannel.kind,
              DriverChannelKind::Direct);

    // An unknown kind, zero, a negative number, a number with a unit, one millisecond more than an
    // hour (3600 * 1000 = 3600000) and a word. The failure has to quote key and value together, as
    // in "DriverDeadline=-5".
    for (const char* bad : {"DriverChannel=thread", "DriverDeadline=0", "DriverDeadline=-5", "DriverDeadline=100ms",
                            "DriverStartDeadline=3600001", "DriverRestartDelay=x"}) {
        const fs::path file = write("bad.conf", std::string("[Platform]\n") + bad + "\n");
        EXPECT_TRUE(test::failsWith([&] { loadPlatformSettings(file); }, errInvalidProperty,
                                    ::testing::AllOf(::testing::HasSubstr(bad), ::testing::HasSubstr(file.string()))));
    }
}

TEST_F(Settings, LogLimitIsASize)
{
    // A null value leaves the key out, while "" writes it with nothing behind it. An empty limit
    // means that the load must fail.
    struct Case { const char* value; std::optional<std::uintmax_t> limit; };
    // Units count in steps of 1024, so "64 KiB" is 65536 bytes. 2048 MiB is 2^31 bytes, one more
    // than a 32-bit int holds, hence the wider type in that row. 1 TiB is 1048576 MiB, so 2000000
    // MiB lies beyond it.
    const Case cases[] = {
        {nullptr, kDefaultLogLimit},      // no key: 4 MiB
        {"", kDefaultLogLimit},
        {"1000", 1000},
        {"0", 0},                         // no limit
        {"64 KiB", 64 * 1024},
        {"2m ; remark", 2 * 1024 * 1024},
        {"4MiB", 4 * 1024 * 1024},
        {"-1", std::nullopt},
        {"4 GB", std::nullopt},
        {"lots", std::nullopt},
        {"2048 MiB", std::uintmax_t{2048} << 20},
        {"2000000 MiB", std::nullopt},    // beyond 1 TiB
    };
    for (const auto& c : cases) {
        const std::string text = std::string("[Platform]\n") + (c.value ? std::string("LogLimit=") + c.value + "\n" : "");
        const fs::path file = write("limit.conf", text);
        // Asks whether a limit is present, not whether it is nonzero: the "0" case belongs in this
        // branch.
        if (c.limit) {
            EXPECT_EQ(loadPlatformSettings(file).logLimit, *c.limit) << (c.value ? c.value : "(none)");
        } else {
            // Printing the value needs no null check here, since the case without a key has a
            // limit.
            EXPECT_TRUE(test::failsWith([&] { loadPlatformSettings(file); }, errInvalidCall, ::testing::HasSubstr("LogLimit")))
                << c.value;
        }
    }
}

TEST_F(Settings, NoFileAtTheDefaultLocationGivesTheDefaults)
{
    // An installed file would be read in place of the defaults.
    if (fs::exists("/etc/quvdiag/quvdiag.conf")) GTEST_SKIP() << "this machine has an installed settings file";
    const PlatformSettings s = loadPlatformSettings(std::nullopt);
    // Even with no file there, the relative defaults are joined to the folder of the default
    // location.
    EXPECT_EQ(s.registry, "/etc/quvdiag/registry.reg");
    EXPECT_EQ(s.driveC, "/etc/quvdiag/c");
    EXPECT_EQ(s.codec, "windows-1252");
}

// The catalogues present decide which languages exist: a new one (fr.po, pt_BR.po) is chosen
// from the environment as the shipped ones are. The variables count in gettext's order.
TEST(LanguageFromEnvironment, TheFirstVariableSetChoosesAmongTheCataloguesPresent)
{
    const test::TempFolder folder("quvdiag-languages");
    for (const char* po : {"de.po", "en.po", "fr.po", "pt_BR.po"}) folder.write(po, "");
    // This name and the next contain ".po" but do not end in it, so neither may appear in the
    // list.
    folder.write("quvdiag.pot", "");
    folder.write("it.po.orig", "");
    EXPECT_EQ(availableLanguages(folder.path()), (std::vector<std::string>{"de", "en", "fr", "pt_BR"}));

    using Env = std::optional<std::string>;
    // {} leaves a variable unset and "" sets it to nothing; both pass the choice on to the next
    // variable. A set locale variable ends the search even if it has no catalogue: LC_ALL=C with
    // LANG=de_DE.UTF-8 gives "en".
    struct Case { Env language, lcAll, lcMessages, lang; const char* chosen; };
    // In "DE_AT@euro" the case, the territory and the modifier are ignored, which leaves "de".
    // With LANGUAGE=it:de, "it" has no catalogue and "de" has one, so LANG=fr_FR.UTF-8 is not
    // reached.
    const Case cases[] = {
        // LANG alone, as written by the locale settings.
        {{}, {}, {}, "de_DE.UTF-8", "de"}, {{}, {}, {}, "de", "de"}, {{}, {}, {}, "DE_AT@euro", "de"},
        {{}, {}, {}, "en_GB.UTF-8", "en"}, {{}, {}, {}, "fr_CA.UTF-8", "fr"}, {{}, {}, {}, "pt_BR.UTF-8", "pt_BR"},
        {{}, {}, {}, "pt_PT.UTF-8", "en"},  // no pt.po, only pt_BR.po
        {{}, {}, {}, "it_IT.UTF-8", "en"},  // it.po.orig is no catalogue
        {{}, {}, {}, "C", "en"}, {{}, {}, {}, "POSIX", "en"}, {{}, {}, {}, "C.UTF-8", "en"}, {{}, {}, {}, "keys", "keys"},
        {{}, {}, {}, "", "en"}, {{}, {}, {}, {}, "en"},
        // LC_MESSAGES before LANG, LC_ALL before both, also for a language without a catalogue.
        {{}, {}, "fr_FR.UTF-8", "de_DE.UTF-8", "fr"}, {{}, "de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", "de"},
        {{}, "C", {}, "de_DE.UTF-8", "en"}, {{}, "", "fr_FR", "de_DE", "fr"},
        // LANGUAGE first: its first language with a catalogue; none: the locale decides.
        {"fr:de", "de_DE.UTF-8", {}, {}, "fr"}, {"it:de", {}, {}, "fr_FR.UTF-8", "de"},
        {"it:es", {}, {}, "fr_FR.UTF-8", "fr"}, {"", {}, {}, "de_DE.UTF-8", "de"}, {"pt_BR", {}, {}, {}, "pt_BR"},
    };
    for (const auto& c : cases) {
        // All four are set or unset for every case, so that nothing of the machine's own locale
        // decides a result.
        const test::ScopedEnv language("LANGUAGE", c.language);
        const test::ScopedEnv lcAll("LC_ALL", c.lcAll);
        const test::ScopedEnv lcMessages("LC_MESSAGES", c.lcMessages);
        const test::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(languageFromEnvironment(folder.path()), c.chosen)
            << "LANGUAGE=" << c.language.value_or("(unset)") << " LC_ALL=" << c.lcAll.value_or("(unset)")
            << " LC_MESSAGES=" << c.lcMessages.value_or("(unset)") << " LANG=" << c.lang.value_or("(unset)");
    }
}

// A settings file without Language= takes the language of the environment among its own
// catalogues; Language= wins over the environment.
TEST(LanguageFromEnvironment, LanguageOfTheSettingsWins)
{
    const test::TempFolder folder("quvdiag-languages");
    folder.write("lang/fr.po", "");
    const auto file = folder.write("quvdiag.conf", "[Platform]\nCatalogues=lang\n");
    // The folder holds no de.po, yet "de" is expected: a language named in the settings is taken
    // without looking for its catalogue.
    const auto fixed = folder.write("fixed.conf", "[Platform]\nCatalogues=lang\nLanguage=de\n");
    const test::ScopedEnv language("LANGUAGE", std::nullopt);
    // Comes before LC_MESSAGES and LANG, so those two can stay as the machine has them; LANGUAGE
    // would come first and is therefore unset.
    const test::ScopedEnv lcAll("LC_ALL", "fr_FR.UTF-8");
    const test::ScopedEnv config("QUVDIAG_CONFIG", std::nullopt);
    EXPECT_EQ(loadPlatformSettings(file).language, "fr");
    EXPECT_EQ(loadPlatformSettings(fixed).language, "de");
}

}  // namespace
}  // namespace quv::platform
