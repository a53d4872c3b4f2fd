#pragma once
// A PostgreSQL server of the test's own: Debian's postgresql, its cluster made with initdb in a
// temporary folder and served on 127.0.0.1 at a port of its own, with a login for the user
// quvdiag that loopback trusts and a database quvdiag. The server refuses to run as root, so a
// test run as root starts it as the user postgres (else nobody), who owns the folder. Stopped
// (fast shutdown, then SIGKILL) when it goes.
//
// Its port: the first start takes a port the kernel offers and, when somebody took it before the
// server bound it, starts again on another; a restart keeps its port and its data.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_folder.h"

namespace quv::test {

// The folder of Debian's server programs (initdb, postgres), the newest version's; empty when
// none is installed.
std::filesystem::path postgresPrograms();

struct PostgresOptions {
    // fsync and full page writes as a production server has them (benchmarks); off for tests,
    // which never outlive a crash of the machine.
    bool durable = false;
};

class TestPostgres {
public:
    explicit TestPostgres(PostgresOptions options = {});
    ~TestPostgres();
    TestPostgres(const TestPostgres&) = delete;
    TestPostgres& operator=(const TestPostgres&) = delete;

    // Makes the cluster at the first start, starts the server and waits (bounded) until it
    // takes logins; false, with why(), when it does not come up.
    bool start();
    // A fast shutdown: the server ends every session and goes.
    void stop();
    bool running() const noexcept { return pid_ > 0; }
    int port() const noexcept { return port_; }
    // postgresql://quvdiag@127.0.0.1:PORT/quvdiag
    std::string url() const;
    const std::string& why() const noexcept { return why_; }

private:
    bool makeCluster();
    bool startOnce(bool& portTaken);
    std::vector<std::string> asServerUser(std::vector<std::string> argv) const;

    PostgresOptions options_;
    TempFolder folder_{"quvdiag-postgres"};
    int port_ = 0;
    bool made_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    pid_t pid_ = -1;
    std::string why_;
};

// The server of a test fixture: a base beside the fixture's own.
class PostgresFixture {
protected:
    // For SetUp: a server started; false, with the test skipped where PostgreSQL is not
    // installed or failed where it does not come up.
    bool startPostgres(PostgresOptions options = {});

    std::unique_ptr<TestPostgres> postgres;
};

}  // namespace quv::test
