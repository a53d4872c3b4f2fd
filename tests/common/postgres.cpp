/*
 * Runs a private PostgreSQL server for tests. start makes the cluster once, then has startOnce
 * launch the server and wait for it, trying again only when the port was taken; the database is
 * created over a connection after the first start. The programs run through asServerUser, which
 * switches the user when the test is root. pid_ is positive only while a server is held, and why_
 * keeps the reason of the last failure, mostly with the output of the program that failed.
 */
#include "common/postgres.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/fault_file.h"
#include "common/file_bytes.h"
#include "common/loopback.h"

namespace quv::test {
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr int kPortTries = 8;

// GTEST_SKIP returns from the function it stands in and so needs one returning void; startPostgres
// returns a bool.
void skip(const char* why) { GTEST_SKIP() << why; }

// The owner of everything below root becomes uid:gid.
void handOver(const fs::path& root, uid_t uid, gid_t gid)
{
    [[maybe_unused]] const int a = ::chown(root.c_str(), uid, gid);
    std::error_code ec;
    // The error code ends the walk quietly instead of throwing. lchown changes a link itself, not
    // the file it points to.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        [[maybe_unused]] const int b = ::lchown(it->path().c_str(), uid, gid);
}

}  // namespace

fs::path postgresPrograms()
{
    std::vector<fs::path> found;
    std::error_code ec;
    // Without this folder the error code leaves the loop empty, and the result is an empty path.
    for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (::access((version.path() / "bin" / "postgres").c_str(), X_OK) == 0 &&
            ::access((version.path() / "bin" / "initdb").c_str(), X_OK) == 0)
            found.push_back(version.path() / "bin");
    // Compared as numbers: as text, "9" would sort after "15" and be taken for the newest.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
    });
    return found.empty() ? fs::path() : found.back();
}

TestPostgres::TestPostgres(PostgresOptions options) : options_(options)
{
    // Without root no user is switched to, so uid_ and gid_ stay unused.
    if (::geteuid() != 0) return;
    // The server runs only as a user without privileges.
    const passwd* user = ::getpwnam("postgres");
    if (!user) user = ::getpwnam("nobody");
    if (user) {
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
    }
}

TestPostgres::~TestPostgres() { stop(); }

std::string TestPostgres::url() const { return "postgresql://quvdiag@127.0.0.1:" + std::to_string(port_) + "/quvdiag"; }

std::vector<std::string> TestPostgres::asServerUser(std::vector<std::string> argv) const
{
    if (::geteuid() != 0) return argv;
    // setpriv replaces itself with the program, so the pid that was spawned is the server's own
    // and can be signalled and reaped directly.
    std::vector<std::string> a = {"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                                  "--clear-groups", "--"};
    a.insert(a.end(), argv.begin(), argv.end());
    return a;
}

bool TestPostgres::makeCluster()
{
    // Before initdb, which already runs as the server user and has to create the data folder in
    // here.
    if (::geteuid() == 0) handOver(folder_.path(), uid_, gid_);
    ChildProcess initdb(asServerUser({(postgresPrograms() / "initdb").string(), "-D", (folder_.path() / "data").string(),
                                      "-U", "quvdiag", "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync"}),
                        {{}, {"LC_ALL=C"}});
    // The text is one initdb is not expected to print, so this reads until its output ends and
    // said holds the whole message for why_.
    const std::string said = initdb.readUntil("\x01", 60s);
    const auto status = initdb.exitStatus(60s);
    if (!status || *status != 0) {
        why_ = "initdb failed: " + said;
        return false;
    }
    return true;
}

bool TestPostgres::start()
{
    why_.clear();
    if (postgresPrograms().empty()) {
        why_ = "PostgreSQL is not installed";
        return false;
    }
    if (!made_ && !makeCluster()) return false;
    // Taken before made_ changes: it decides below whether the port may move and whether the
    // database must be created. A failed initdb leaves made_ false, so the next start tries it
    // again.
    const bool first = !made_;
    made_ = true;
    for (int tries = 0; tries < kPortTries; ++tries) {
        if (port_ == 0) port_ = candidateLoopbackPort();
        bool portTaken = false;
        if (startOnce(portTaken)) break;
        // Another port would not cure any other failure, so those end the start at once.
        if (!portTaken) return false;
        // Taken meanwhile: a server nobody knows yet moves on; one its clients know waits for it.
        if (first) port_ = 0;
        else eventually([&] { return bindableOnLoopback(port_); }, 2000ms);
    }
    // Reached without a server when all tries found the port taken.
    if (pid_ <= 0) return false;
    if (!first) return true;
    const std::string admin = "host=127.0.0.1 port=" + std::to_string(port_) + " user=quvdiag dbname=postgres";
    PGconn* c = PQconnectdb(admin.c_str());
    // Without a connection r stays null; PQclear accepts that, and the reason then comes from the
    // connection.
    PGresult* r = PQstatus(c) == CONNECTION_OK ? PQexec(c, "CREATE DATABASE quvdiag") : nullptr;
    const bool made = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!made) why_ = std::string("CREATE DATABASE failed: ") + PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    return made;
}

bool TestPostgres::startOnce(bool& portTaken)
{
    const fs::path log = folder_.path() / "server.log";
    // -k puts the Unix socket into the temporary folder, so the server needs no system folder for
    // it.
    std::vector<std::string> args = {(postgresPrograms() / "postgres").string(), "-D", (folder_.path() / "data").string(),
                                     "-p", std::to_string(port_), "-k", folder_.path().string(), "-c",
                                     "listen_addresses=127.0.0.1", "-c", "max_connections=20"};
    if (!options_.durable)
        for (const char* c : {"fsync=off", "full_page_writes=off", "synchronous_commit=off"}) args.insert(args.end(), {"-c", c});
    pid_ = spawnServer(asServerUser(args), log);
    if (pid_ < 0) {
        why_ = "postgres did not start";
        return false;
    }
    const std::string ping = "host=127.0.0.1 port=" + std::to_string(port_) + " user=quvdiag dbname=postgres connect_timeout=2";
    bool ended = false;
    // Ends on either outcome, a server that answers or one that has exited, so a failed start does
    // not use up the 30 seconds. The waitpid here also reaps the server, which is why ended must
    // be looked at afterwards.
    const bool up = eventually(
        [&] {
            int status = 0;
            ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
            return ended || PQping(ping.c_str()) == PQPING_OK;
        },
        30000ms);
    if (up && !ended) return true;
    // A server already reaped must not be signalled again; one still running without answering is
    // stopped.
    if (ended) pid_ = -1;
    else stop();
    const std::string said = bytesOf(log);
    // The log is the only sign of a taken port; its text decides whether start tries again.
    portTaken = said.find("could not bind") != std::string::npos || said.find("already in use") != std::string::npos;
    why_ = "postgres did not come up on 127.0.0.1:" + std::to_string(port_) + ": " + said;
    return false;
}

void TestPostgres::stop()
{
    // SIGINT: the fast shutdown, which ends every session.
    stopServer(pid_, SIGINT, 10000ms);
    // Makes a second stop, such as the destructor's, do nothing.
    pid_ = -1;
}

bool PostgresFixture::startPostgres(PostgresOptions options)
{
    if (postgresPrograms().empty()) {
        skip("PostgreSQL is not installed");
        return false;
    }
    postgres = std::make_unique<TestPostgres>(options);
    const bool started = postgres->start();
    // A server that does not come up fails the test with its reason but does not leave SetUp; the
    // caller has to return on false.
    EXPECT_TRUE(started) << postgres->why();
    return started;
}

}  // namespace quv::test
