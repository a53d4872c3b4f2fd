/*
 * Runs a private mosquitto broker as a child process and gives tests a client that records
 * messages and a sender that waits for acknowledgements. A first start makes certificates and the
 * password file if the options ask for them; after that, each attempt writes the configuration for
 * the current port, spawns the program and polls its log. An attempt that fails over a taken port
 * is repeated, on a new port or the kept one. The subscriber hears messages on the library's own
 * thread, so what it shares with the test sits behind a mutex or an atomic, while the sender
 * drives the network loop itself and needs neither.
 */
#include "common/broker.h"

#include <mosquitto.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "common/child_process.h"
#include "common/fault_file.h"
#include "common/file_bytes.h"
#include "common/loopback.h"

namespace quv::test {
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// How often a first start moves to another port when somebody took the one it was offered.
constexpr int kPortTries = 8;

// Marks the running test skipped (GTEST_SKIP returns from this function only).
void skip(const char* why) { GTEST_SKIP() << why; }

// An exit status that is still missing after 20 seconds counts as failure, just like a non-zero
// one.
bool run(const std::vector<std::string>& argv)
{
    ChildProcess p(argv);
    const auto status = p.exitStatus(20s);
    return status && *status == 0;
}

}  // namespace

// Looks at fixed places instead of PATH, since the sbin directories are often not on an ordinary
// user's PATH. The first executable found wins.
fs::path brokerProgram()
{
    for (const char* p : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto", "/usr/local/sbin/mosquitto"})
        if (::access(p, X_OK) == 0) return p;
    return {};
}

// A port given in the options counts as kept from the beginning, so start() waits for that port
// and does not move to another.
TestBroker::TestBroker(BrokerOptions options) : options_(std::move(options)), port_(options_.port), portKept_(port_ > 0) {}

TestBroker::~TestBroker() { stop(); }

int TestBroker::port()
{
    if (port_ == 0) port_ = candidateLoopbackPort();
    // Handing the number out pins it: from now on a taken port makes start() wait, because a
    // caller may already have configured a client with it.
    portKept_ = true;
    return port_;
}

fs::path TestBroker::caFile() const { return folder_.path() / "ca.pem"; }

fs::path TestBroker::otherCaFile() const { return folder_.path() / "other-ca.pem"; }

// A CA of the broker's own, one that has nothing to do with it, and the broker's certificate as
// the options want it. Elliptic keys: made in milliseconds.
bool TestBroker::makeCertificates()
{
    const fs::path dir = folder_.path();
    // With -nodes the keys are written unencrypted, so neither openssl nor the broker stops to ask
    // for a passphrase.
    const std::vector<std::string> key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // With -x509 the request becomes a self-signed certificate. The stem names both files: "ca"
    // gives ca.key and ca.pem, the names that caFile() and the signing step below rely on.
    const auto ca = [&](const std::string& name, const std::string& stem) {
        std::vector<std::string> a = {"openssl", "req", "-x509", "-days", "2", "-subj", "/CN=" + name};
        a.insert(a.end(), key.begin(), key.end());
        a.insert(a.end(), {"-keyout", (dir / (stem + ".key")).string(), "-out", (dir / (stem + ".pem")).string()});
        return run(a);
    };
    if (!ca("quvdiag test CA", "ca") || !ca("another CA", "other-ca")) return false;
    std::vector<std::string> request = {"openssl", "req", "-subj", "/CN=quvdiag test broker"};
    request.insert(request.end(), key.begin(), key.end());
    request.insert(request.end(), {"-keyout", (dir / "server.key").string(), "-out", (dir / "server.csr").string()});
    if (!run(request)) return false;
    const bool otherName = options_.certificate == BrokerCertificate::OtherName;
    folder_.write("server.ext", otherName ? "subjectAltName=DNS:broker.elsewhere.example\n"
                                          : "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // Valid for -1 days: its end lies before its start, so it is out of date from the start.
    const std::string days = options_.certificate == BrokerCertificate::Expired ? "-1" : "2";
    // The alternative names come in through -extfile because they are not part of the request,
    // which carries just the subject and the key.
    return run({"openssl", "x509", "-req", "-in", (dir / "server.csr").string(), "-CA", caFile().string(), "-CAkey",
                (dir / "ca.key").string(), "-CAcreateserial", "-days", days, "-extfile", (dir / "server.ext").string(), "-out",
                (dir / "server.pem").string()});
}

// Written anew at each attempt, as port_ may have changed since the last. The file's existence
// also tells start() that the certificates and the login are already there, so it must come after
// them.
void TestBroker::writeConfiguration() const
{
    const fs::path dir = folder_.path();
    std::string conf = "listener " + std::to_string(port_) + " 127.0.0.1\npersistence false\n";
    // Run as root (a container), mosquitto would become the user "mosquitto", who cannot read
    // the test's private folder.
    if (::geteuid() == 0) conf += "user root\n";
    if (options_.user.empty()) {
        conf += "allow_anonymous true\n";
    } else {
        conf += "allow_anonymous false\npassword_file " + (dir / "passwd").string() + "\n";
    }
    if (options_.tls)
        conf += "cafile " + caFile().string() + "\ncertfile " + (dir / "server.pem").string() + "\nkeyfile " +
                (dir / "server.key").string() + "\n";
    folder_.write("mosquitto.conf", conf);
}

bool TestBroker::start()
{
    why_.clear();
    // A restart finds the configuration and skips both preparations, so clients that hold the CA
    // file from the first start can still verify the broker.
    const bool first = !fs::exists(folder_.path() / "mosquitto.conf");
    if (first && options_.tls && !makeCertificates()) {
        why_ = "openssl did not make the certificates";
        return false;
    }
    if (first && !options_.user.empty()) {
        // The password goes through a file, never a command line: mosquitto_passwd -U hashes it there.
        const fs::path passwd = folder_.write("passwd", options_.user + ":" + options_.password + "\n");
        if (!run({"mosquitto_passwd", "-U", passwd.string()})) {
            why_ = "mosquitto_passwd did not take the login";
            return false;
        }
    }
    // On a kept port, a failed attempt waits up to 2 seconds for it to be free, so eight attempts
    // add at most about 16 seconds of such waiting. why_ then holds the last attempt's reason.
    for (int tries = 0; tries < kPortTries; ++tries) {
        if (port_ == 0) port_ = candidateLoopbackPort();
        bool portTaken = false;
        if (startOnce(portTaken)) {
            portKept_ = true;
            return true;
        }
        // Another cause, such as a rejected configuration, would not change with the port, so it
        // ends the start at once.
        if (!portTaken) return false;
        // Taken meanwhile: a broker nobody knows yet moves on; one its clients know waits for it.
        if (!portKept_) port_ = 0;
        else eventually([&] { return bindableOnLoopback(port_); }, 2000ms);
    }
    return false;
}

// One start on port_: true once it says it runs; portTaken when it could not bind it.
bool TestBroker::startOnce(bool& portTaken)
{
    const fs::path program = brokerProgram();
    if (program.empty()) {
        why_ = "mosquitto is not installed";
        return false;
    }
    writeConfiguration();
    const fs::path log = folder_.path() / "broker.log";
    const std::string config = (folder_.path() / "mosquitto.conf").string();
    pid_ = spawnServer({program.string(), "-c", config}, log);
    if (pid_ < 0) {
        why_ = "mosquitto did not start";
        return false;
    }
    // It says so once its listener is bound: a port somebody else answers on is not mistaken
    // for the broker's.
    bool ended = false;
    const bool running = eventually(
        [&] {
            int status = 0;
            // A non-blocking check: when it returns the process number, the child has ended and
            // has been reaped. That stops the polling early instead of using up the 8 seconds.
            ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
            return ended || bytesOf(log).find(" running") != std::string::npos;
        },
        8000ms);
    // The polling also succeeds when the process ends, so its result alone does not mean that the
    // broker is up.
    if (running && !ended) return true;
    // A reaped process number may be given to another process, so it is forgotten here and not
    // signalled. A broker that is alive but silent is stopped, which frees the port for the next
    // attempt.
    if (ended) pid_ = -1;
    else stop();
    const std::string said = bytesOf(log);
    portTaken = said.find("Address already in use") != std::string::npos;
    why_ = "mosquitto did not come up on 127.0.0.1:" + std::to_string(port_) + ": " + said;
    return false;
}

void TestBroker::stop()
{
    stopServer(pid_, SIGTERM, 2000ms);
    // Cleared so that a later stop(), such as the destructor's, does not signal the old number
    // again.
    pid_ = -1;
}

bool BrokerFixture::makeBroker(BrokerOptions options)
{
    if (brokerProgram().empty()) {
        skip("mosquitto is not installed");
        // The skip macro returned from the helper alone, so this function has to return by itself.
        return false;
    }
    broker = std::make_unique<TestBroker>(std::move(options));
    port = broker->port();
    return port > 0;
}

bool BrokerFixture::startBroker(BrokerOptions options)
{
    if (brokerProgram().empty()) {
        skip("mosquitto is not installed");
        return false;
    }
    // The assignment destroys an earlier broker, which stops it before start() runs below. A
    // replacement can therefore take over the same port.
    broker = std::make_unique<TestBroker>(std::move(options));
    const bool started = broker->start();
    // A non-fatal check: the test is marked failed but execution goes on, so callers must look at
    // the result. port is 0 in that case.
    EXPECT_TRUE(started) << broker->why();
    port = started ? broker->port() : 0;
    return started;
}

TestSubscriber::TestSubscriber(int port, std::string pattern) : pattern_(std::move(pattern))
{
    mosquitto_lib_init();
    // The null id lets the library make one up, so several subscribers do not push each other off
    // the broker. The object itself is the callbacks' context and must stay at its address.
    mosq_ = mosquitto_new(nullptr, true, this);
    if (!mosq_) return;
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
        auto* s = static_cast<TestSubscriber*>(self);
        std::lock_guard lock(s->mutex_);
        // The library frees the message after the callback, so topic and payload are copied. The
        // payload is taken by length because it may contain zero bytes.
        s->heard_.push_back({m->topic, std::string(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen)),
                             m->retain, m->qos});
    });
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
        // Subscribing here, and not once after connecting, also renews the subscription when the
        // library reconnects, since a clean session keeps none.
        if (rc == 0) mosquitto_subscribe(m, nullptr, static_cast<TestSubscriber*>(self)->pattern_.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
        static_cast<TestSubscriber*>(self)->subscribed_ = true;
    });
    // The callbacks are set before the thread starts, so no event is lost. Success means that the
    // connection was opened and the thread runs; the broker's answer to the login arrives later,
    // in the connect callback.
    connected_ = mosquitto_connect(mosq_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS && mosquitto_loop_start(mosq_) == MOSQ_ERR_SUCCESS;
}

TestSubscriber::~TestSubscriber()
{
    if (!mosq_) return;
    mosquitto_disconnect(mosq_);
    // The thread has to end before the client is destroyed, and before the members its callbacks
    // write to go away.
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
}

bool TestSubscriber::waitSubscribed(std::chrono::milliseconds limit) const
{
    // Without a connection this returns false at once instead of waiting out the limit.
    return connected_ && eventually([&] { return subscribed_.load(); }, limit);
}

std::vector<HeardMessage> TestSubscriber::heard() const
{
    std::lock_guard lock(mutex_);
    return heard_;
}

bool TestSubscriber::waitFor(const std::string& topic, const std::string& payload, std::chrono::milliseconds limit,
                             HeardMessage* found) const
{
    return eventually(
        [&] {
            std::lock_guard lock(mutex_);
            // Searched from the back: if "1" and then "2" arrived on a topic, an empty payload
            // finds "2". The topic is compared literally, without wildcards.
            for (auto it = heard_.rbegin(); it != heard_.rend(); ++it) {
                if (it->topic != topic || (!payload.empty() && it->payload != payload)) continue;
                if (found) *found = *it;
                return true;
            }
            return false;
        },
        limit);
}

bool publishRaw(int port, const std::vector<std::pair<std::string, std::string>>& messages, bool retain)
{
    mosquitto_lib_init();
    struct Progress {
        bool connected = false;
        std::size_t acknowledged = 0;
    } progress;
    mosquitto* m = mosquitto_new(nullptr, true, &progress);
    if (!m) return false;
    mosquitto_connect_callback_set(m, [](mosquitto*, void* p, int rc) { static_cast<Progress*>(p)->connected = rc == 0; });
    mosquitto_publish_callback_set(m, [](mosquitto*, void* p, int) { ++static_cast<Progress*>(p)->acknowledged; });
    // One deadline for the whole call, shared by connecting, sending and the last
    // acknowledgements, however many messages there are.
    const auto until = std::chrono::steady_clock::now() + 20s;
    // The callbacks run inside mosquitto_loop on this thread, so progress needs no lock. The
    // condition is checked once more at the end, so one met just at the deadline still counts.
    const auto loopWhile = [&](const std::function<bool()>& waiting) {
        while (waiting() && std::chrono::steady_clock::now() < until)
            if (mosquitto_loop(m, 25, 1) != MOSQ_ERR_SUCCESS) return false;
        return !waiting();
    };
    // Published once the broker took the connection, and only as fast as it acknowledges them
    // (the library keeps a few in flight and would drop the rest at the goodbye).
    bool sent = mosquitto_connect(m, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS && loopWhile([&] { return !progress.connected; });
    for (std::size_t i = 0; sent && i < messages.size(); ++i) {
        const auto& [topic, payload] = messages[i];
        // At most 10 messages stay unacknowledged: messages 0 to 9 go out without waiting, and
        // after message 10 the loop runs until the first acknowledgement is in (0 + 10 <= 10
        // holds, 1 + 10 <= 10 does not).
        sent = mosquitto_publish(m, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, retain) ==
                   MOSQ_ERR_SUCCESS &&
               loopWhile([&] { return progress.acknowledged + 10 <= i; });
    }
    // Waits for the remaining acknowledgements. With an empty list this is true at once, so the
    // result then tells whether the broker accepted the connection.
    sent = sent && loopWhile([&] { return progress.acknowledged < messages.size(); });
    mosquitto_disconnect(m);
    mosquitto_loop(m, 25, 1);
    mosquitto_destroy(m);
    return sent;
}

}  // namespace quv::test
