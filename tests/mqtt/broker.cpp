/*
 * Runs a mosquitto broker as a child process and listens to it with a client whose messages arrive
 * on the library's own thread. The tests' thread and that network thread share only the list of
 * heard messages, guarded by a mutex, and waiting means searching that list again and again until
 * a limit. The broker must accept connections before a subscriber is built, because the subscriber
 * tries to connect only once, in its constructor.
 */
#include "mqtt/broker.h"

#include <mosquitto.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdlib>
#include <thread>

#include "common/fault_file.h"
#include "common/loopback.h"

namespace quv::test {
namespace fs = std::filesystem;


fs::path brokerProgram()
{
    for (const char* p : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto", "/usr/local/sbin/mosquitto"})
        if (::access(p, X_OK) == 0) return p;
    return {};
}

TestBroker::TestBroker(int port) : port_(port) {}

TestBroker::~TestBroker() { stop(); }

bool TestBroker::start()
{
    const fs::path program = brokerProgram();
    if (program.empty() || port_ <= 0) return false;
    const fs::path config = folder_.write("mosquitto.conf", "listener " + std::to_string(port_) +
                                                                " 127.0.0.1\nallow_anonymous true\npersistence false\n");
    const fs::path log = folder_.path() / "broker.log";
    pid_ = ::fork();
    // From here to _exit this is the child: it sends its output to the log and becomes the broker.
    // If exec fails it must leave through _exit, or a second copy of the test program would run
    // on.
    if (pid_ == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execl(program.c_str(), program.c_str(), "-c", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) return false;
    // On a timeout pid_ stays set, so stop() still ends a broker that started but never answered.
    return eventually([&] { return acceptsOnLoopback(port_); }, std::chrono::milliseconds(4000));
}

void TestBroker::stop()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // With WNOHANG waitpid gives 0 while the broker still runs and its pid once it has ended,
    // which also reaps it.
    if (!eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::milliseconds(2000))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    // Makes a second stop() do nothing, as when the destructor follows an explicit call, and keeps
    // a reused pid from being signalled.
    pid_ = -1;
}

TestSubscriber::TestSubscriber(int port)
{
    mosquitto_lib_init();
    // A null id makes the library choose a random one, which it allows only with a clean session;
    // several subscribers can so listen at once.
    mosq_ = mosquitto_new(nullptr, true, this);
    if (!mosq_) return;
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
        auto* s = static_cast<TestSubscriber*>(self);
        std::lock_guard lock(s->mutex_);
        s->heard_.push_back({m->topic, std::string(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen)),
                             m->retain});
    });
    // Subscribing here rather than after the connect call also renews the subscription when the
    // library reconnects, since a clean session keeps none.
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void*, int rc) {
        if (rc == 0) mosquitto_subscribe(m, nullptr, "quvdiag/#", 1);
    });
    // The subscription follows later on the network thread, so connected_ does not yet mean that
    // messages are being heard.
    connected_ = mosquitto_connect(mosq_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS && mosquitto_loop_start(mosq_) == MOSQ_ERR_SUCCESS;
}

TestSubscriber::~TestSubscriber()
{
    if (!mosq_) return;
    // The order matters: disconnect lets the network thread finish, loop_stop joins it, and only
    // then may the client and the members its callbacks use go.
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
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
            // Locked anew for each try, so the network thread can add messages between tries.
            std::lock_guard lock(mutex_);
            // Goes through everything heard so far, not just the last message: "online" is still
            // found after a later "offline".
            for (auto it = heard_.rbegin(); it != heard_.rend(); ++it) {
                if (it->topic != topic || (!payload.empty() && it->payload != payload)) continue;
                if (found) *found = *it;
                return true;
            }
            return false;
        },
        limit);
}

}  // namespace quv::test
