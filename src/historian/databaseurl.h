#pragma once
// Where the historian keeps the plant's history, as the --db option and [History] Database= name
// it:
//   sqlite:PATH                          one file (created on first use), the default a user
//                                        gets without a server
//   postgresql://USER@HOST:PORT/DB[?..]  a PostgreSQL server (libpq's connection URI; also
//                                        postgres://), for a plant that outgrows one machine
// A password never goes into the URL: a command line is visible to every user of the machine
// and a URL ends up in log lines. libpq takes it from the password file (~/.pgpass, or the file
// PGPASSFILE names), or the server trusts a certificate (sslcert=, sslkey= in the URL).
#include <filesystem>
#include <string>
#include <string_view>

namespace quv::historian {

enum class StoreKind : int16_t { Sqlite = 0, Postgres = 1 };

struct DatabaseUrl {
    StoreKind kind = StoreKind::Sqlite;
    std::filesystem::path path;  // Sqlite: the file, absolute
    std::string conninfo;        // Postgres: the URI as given, for libpq
    std::string shown;           // as log lines and failures name it

    bool operator==(const DatabaseUrl&) const = default;
};

// The database text names; a relative sqlite path is relative to base. Fails with 380 (naming
// the text) for anything else: another scheme, an empty path, a password in a PostgreSQL URL.
DatabaseUrl parseDatabaseUrl(std::string_view text, const std::filesystem::path& base);

}  // namespace quv::historian
