// Where the history is kept: the URL of --db and of [History] Database=, and the section's keys.
#include "common/quvtest.h"
#include "historian/databaseurl.h"
#include "historian/historiansettings.h"

namespace quv::test {
namespace {

using historian::StoreKind;

TEST(DatabaseUrl, NamesAFileOrAServer)
{
    struct Case {
        const char* text;
        StoreKind kind;
        const char* shown;
    };
    const Case cases[] = {
        {"sqlite:/var/lib/quvdiag/history.db", StoreKind::Sqlite, "sqlite:/var/lib/quvdiag/history.db"},
        // Relative to the folder it is read in, and normal.
        {"sqlite:data/../history.db", StoreKind::Sqlite, "sqlite:/etc/quvdiag/history.db"},
        {"postgresql://historian@db.plant.example:5432/plant", StoreKind::Postgres,
         "postgresql://historian@db.plant.example:5432/plant"},
        {"postgres://historian@10.0.0.5/plant?sslmode=verify-full", StoreKind::Postgres,
         "postgres://historian@10.0.0.5/plant?sslmode=verify-full"},
    };
    for (const Case& c : cases) {
        const historian::DatabaseUrl url = historian::parseDatabaseUrl(c.text, "/etc/quvdiag");
        EXPECT_EQ(url.kind, c.kind) << c.text;
        EXPECT_EQ(url.shown, c.shown) << c.text;
    }
    EXPECT_EQ(historian::parseDatabaseUrl("sqlite:h.db", "/srv").path, "/srv/h.db");
    EXPECT_EQ(historian::parseDatabaseUrl("postgresql://u@h:1/d", "/srv").conninfo, "postgresql://u@h:1/d");
}

// A password in a URL would be on a command line that every user of the machine can read, and in
// the log lines that name the database: refused, and the failure does not repeat it.
TEST(DatabaseUrl, RefusesWhatItCannotUseAndPasswords)
{
    const char* refused[] = {
        "sqlite:",
        "history.db",
        "mysql://u@h/d",
        "postgresql://historian:s3cret@db:5432/plant",
        "postgresql://historian@db:5432/plant?sslmode=require&password=s3cret",
    };
    for (const char* text : refused) {
        EXPECT_TRUE(failsWith([&] { historian::parseDatabaseUrl(text, "/"); }, errInvalidProperty,
                              ::testing::Not(::testing::HasSubstr("s3cret"))))
            << text;
    }
    EXPECT_TRUE(failsWith([] { historian::parseDatabaseUrl("postgresql://h:pw@db/p", "/"); }, errInvalidProperty,
                          "holds a password"));
    // A colon after the host is its port, not a password.
    EXPECT_EQ(failureOf([] { historian::parseDatabaseUrl("postgresql://historian@db:5432/p", "/"); }), 0);
}

TEST(HistorianSettings, ReadsTheHistorySection)
{
    TempFolder folder;
    const auto settingsOf = [&](const std::string& text) {
        return historian::loadHistorianSettings(folder.write("quvdiag.conf", text));
    };
    const auto defaults = settingsOf("[Platform]\nLanguage=en\n");
    EXPECT_FALSE(defaults.database);
    EXPECT_EQ(defaults.keepDays, 90);

    const auto s = settingsOf("[History]\nDatabase=sqlite:history.db   ; beside the settings\nKeepDays=400\n");
    ASSERT_TRUE(s.database);
    EXPECT_EQ(s.database->path, folder.path() / "history.db");
    EXPECT_EQ(s.keepDays, 400);

    for (const char* days : {"0", "36501", "ninety", "9O"})
        EXPECT_TRUE(failsWith([&] { settingsOf(std::string("[History]\nKeepDays=") + days + "\n"); }, errInvalidProperty,
                              std::string("KeepDays=") + days));
}

}  // namespace
}  // namespace quv::test
