/*
 * Sorts a database text by its scheme into an SQLite file or a PostgreSQL URI and refuses the rest
 * with a Failure. An SQLite path is made absolute, while a URI is passed on as given once
 * holdsPassword has found no password in it.
 */
#include "historian/databaseurl.h"

#include "support/failure.h"

namespace quv::historian {

namespace {

[[noreturn]] void refuse(std::string_view text, const std::string& why)
{
    throw Failure(errInvalidProperty, standardDescription(errInvalidProperty) + ": the database " + std::string(text) +
                                          " " + why);
}

// Whether the user-info part of a connection URI (before the host) holds a password.
bool holdsPassword(std::string_view uri)
{
    const std::size_t start = uri.find("://") + 3;
    const std::size_t end = uri.find_first_of("/?", start);
    const std::string_view authority = uri.substr(start, end == std::string_view::npos ? uri.npos : end - start);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos && authority.substr(0, at).find(':') != std::string_view::npos) return true;
    // libpq also takes password= among the parameters.
    const std::size_t query = uri.find('?');
    if (query == std::string_view::npos) return false;
    std::string_view params = uri.substr(query + 1);
    while (!params.empty()) {
        const std::size_t amp = params.find('&');
        const std::string_view param = params.substr(0, amp);
        if (param.starts_with("password=")) return true;
        params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
    }
    return false;
}

}  // namespace

DatabaseUrl parseDatabaseUrl(std::string_view text, const std::filesystem::path& base)
{
    DatabaseUrl url;
    if (text.starts_with("sqlite:")) {
        const std::string_view path = text.substr(7);
        if (path.empty()) refuse(text, "names no file (sqlite:PATH)");
        url.kind = StoreKind::Sqlite;
        const std::filesystem::path p(path);
        // With base /srv/quv, "sqlite:../h.db" becomes /srv/h.db. The ".." is resolved in the text
        // alone, without looking at the disk.
        url.path = (p.is_absolute() ? p : std::filesystem::absolute(base) / p).lexically_normal();
        url.shown = "sqlite:" + url.path.string();
        return url;
    }
    if (text.starts_with("postgresql://") || text.starts_with("postgres://")) {
        // refuse puts its first argument into the message, so it gets a placeholder here instead
        // of the text with the password.
        if (holdsPassword(text))
            refuse("postgresql://...",
                   "holds a password: a command line and log lines would show it; put it into the password file "
                   "(~/.pgpass or PGPASSFILE)");
        url.kind = StoreKind::Postgres;
        url.conninfo = std::string(text);
        url.shown = url.conninfo;
        return url;
    }
    refuse(text, "is neither sqlite:PATH nor postgresql://USER@HOST:PORT/DB");
}

}  // namespace quv::historian
