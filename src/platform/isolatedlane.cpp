// The isolated lane: driver calls in a helper process of our own, over a socket pair.
//
// The helper loads the library and serves one fixed-size request at a time (driverprotocol.h).
// Whatever the driver does to its process (a crash, abort(), exit(), a hang) ends or blocks the
// helper only: the lane sees the socket close, or no answer by the deadline, and reports the
// call as failed or not answering. An ended helper is started again at a later call, after a
// back-off that doubles while it keeps ending; a helper whose call stays out far beyond its
// deadline is ended first. The new helper's driver has not been started, so when the previous
// one had been (a QuvInit that answered success, no QuvDeInit since), the lane repeats that
// QuvInit before the call that started the helper.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/driverchannel.h"
#include "platform/driverchannel_p.h"
#include "support/failure.h"

extern char** environ;

namespace quv::platform::detail {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void throwLost(const std::string& why)
{
    throw Failure(errDriverHelperLost, standardDescription(errDriverHelperLost) + ": " + why);
}

std::string describeStatus(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* name = sigabbrev_np(sig);
        return "it ended by signal " + std::to_string(sig) + (name ? std::string(" (SIG") + name + ")" : std::string());
    }
    if (WIFEXITED(status)) return "it exited with status " + std::to_string(WEXITSTATUS(status));
    return "it ended";
}

class IsolatedLane final : public CallLane {
public:
    IsolatedLane(std::filesystem::path library, std::filesystem::path helper, milliseconds restartDelay)
        : library_(std::move(library)), helper_(std::move(helper)), firstDelay_(restartDelay), delay_(restartDelay)
    {
    }

    ~IsolatedLane() override
    {
        const std::lock_guard lock(mutex_);
        // Closing the socket ends an idle helper; one in a call may never look again.
        end(out_, std::nullopt);
    }

    void run(DriverCall& call, milliseconds deadline) override
    {
        const std::lock_guard lock(mutex_);
        if (out_) {
            collectLate();
            if (out_) {
                if (Clock::now() - outSince_ > kHelperHangFactor * outDeadline_) {
                    const std::string op = driverOpName(outOp_);
                    end(true, std::nullopt);
                    throwLost(op + " had not returned after " + std::to_string(kHelperHangFactor) +
                              " times its deadline; the helper was ended");
                }
                throwStillOut(call.op);
            }
        }
        if (pid_ < 0) {
            start(call.op);
            if (startedAt_) {
                DriverCall again;
                again.op = DriverOp::Init;
                again.value = *startedAt_;
                exchange(again, initDeadline_);
                if (again.value <= 0) startedAt_.reset();
            }
        }
        const int32_t in = call.value;
        exchange(call, deadline);
        if (call.op == DriverOp::Init) {
            startedAt_ = call.value > 0 ? std::optional<int32_t>(in) : std::nullopt;
            initDeadline_ = deadline;
        }
        if (call.op == DriverOp::DeInit) startedAt_.reset();
    }

private:
    // Starts a helper, unless the back-off after the last one's end has not passed yet.
    void start(DriverOp op)
    {
        if (Clock::now() < notBefore_)
            throwLost(std::string(driverOpName(op)) + " not made, the helper is restarted after a pause (" + lastEnd_ + ")");
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            throwLost(std::string("no socket pair: ") + std::strerror(errno));
        int child = fds[1];
        // dup2 onto the same number would keep close-on-exec set.
        if (child == kDriverHelperFd) {
            child = ::fcntl(fds[1], F_DUPFD_CLOEXEC, kDriverHelperFd + 1);
            ::close(fds[1]);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, child, kDriverHelperFd);
        const std::string helper = helper_.string();
        const std::string library = library_.string();
        char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(library.c_str()), nullptr};
        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(child);
        if (rc != 0) {
            ::close(fds[0]);
            ended(helper + " could not be started: " + std::strerror(rc));
            throwLost(lastEnd_);
        }
        fd_ = fds[0];
        pid_ = pid;
        received_ = 0;
    }

    // Sends call and waits for its answer up to deadline.
    void exchange(DriverCall& call, milliseconds deadline)
    {
        DriverRequest request;
        request.sequence = ++sequence_;
        request.op = static_cast<int32_t>(call.op);
        request.value = call.value;
        if (!sendAll(&request, sizeof request)) {
            end(false, "the socket broke while sending");
            throwLost(std::string(driverOpName(call.op)) + " not delivered, " + lastEnd_);
        }
        out_ = true;
        outOp_ = call.op;
        outSince_ = Clock::now();
        outDeadline_ = deadline;
        received_ = 0;
        switch (receive(outSince_ + deadline)) {
        case Received::Later: throwNotAnswering(call.op, deadline);
        case Received::Closed: throwLost(std::string(driverOpName(call.op)) + " failed, " + lastEnd_);
        case Received::Answer: break;
        }
        out_ = false;
        if (answer_.magic != kDriverProtocolMagic || answer_.sequence != request.sequence || answer_.op != request.op) {
            end(true, "it answered " + std::string(driverOpName(call.op)) + " with garbage; the helper was ended");
            throwLost(lastEnd_);
        }
        // A good answer: the helper works, so its next end starts the back-off afresh.
        delay_ = firstDelay_;
        if (answer_.failure != 0) {
            answer_.description[kDriverAnswerTextSize - 1] = '\0';
            throw Failure(answer_.failure, answer_.description);
        }
        call.value = answer_.value;
        if (call.op == DriverOp::Read) std::copy_n(answer_.image, kDriverImageSize, call.image.begin());
    }

    // The answer of a call that missed its deadline, if it came meanwhile; it is dropped.
    void collectLate()
    {
        if (receive(Clock::now()) != Received::Answer) return;
        out_ = false;
        if (answer_.magic != kDriverProtocolMagic || answer_.sequence != sequence_)
            end(true, "it answered " + std::string(driverOpName(outOp_)) + " with garbage; the helper was ended");
    }

    enum class Received { Answer, Later, Closed };

    // Reads on at the answer being received until it is whole, the time is up or the helper
    // is gone. A partial answer is kept for the next look.
    Received receive(Clock::time_point until)
    {
        auto* bytes = reinterpret_cast<char*>(&answer_);
        while (received_ < sizeof answer_) {
            const auto left = std::chrono::ceil<milliseconds>(until - Clock::now());
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::max<milliseconds::rep>(0, left.count())));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) return Received::Later;
            const ssize_t n = ::recv(fd_, bytes + received_, sizeof answer_ - received_, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) {
                end(false, "the socket closed");
                return Received::Closed;
            }
            received_ += static_cast<std::size_t>(n);
        }
        received_ = 0;
        return Received::Answer;
    }

    bool sendAll(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // Ends the helper: closes the socket and collects the process; kill: at once (it is hung
    // or broke the protocol), else after it had a moment to end by itself. why, when given,
    // is kept as the reason of the end, followed by how the process ended.
    void end(bool kill, std::optional<std::string> why)
    {
        if (pid_ < 0) return;
        ::close(fd_);
        fd_ = -1;
        out_ = false;
        int status = 0;
        pid_t done = 0;
        if (!kill) {
            // The socket closes while the process ends; its status follows a moment later.
            for (int i = 0; i < 100 && done == 0; ++i) {
                done = ::waitpid(pid_, &status, WNOHANG);
                if (done == 0) std::this_thread::sleep_for(milliseconds(1));
            }
        }
        if (done == 0) {
            ::kill(pid_, SIGKILL);
            while ((done = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
        std::string how = done > 0 ? describeStatus(status) : std::string("it could not be collected");
        if (kill && done > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) how.clear();
        ended(why ? *why + (how.empty() ? "" : ", " + how) : how);
    }

    // Records an end and when the next start may be tried.
    void ended(std::string why)
    {
        lastEnd_ = "the driver helper ended: " + why;
        notBefore_ = Clock::now() + delay_;
        delay_ = std::min(delay_ * 2, kMaxRestartDelay);
    }

    std::mutex mutex_;
    const std::filesystem::path library_;
    const std::filesystem::path helper_;
    const milliseconds firstDelay_;
    milliseconds delay_;
    Clock::time_point notBefore_{};
    std::string lastEnd_;

    int fd_ = -1;
    pid_t pid_ = -1;
    uint32_t sequence_ = 0;
    DriverAnswer answer_;
    std::size_t received_ = 0;

    bool out_ = false;  // a request was sent and its answer has not arrived
    DriverOp outOp_ = DriverOp::GetNodes;
    Clock::time_point outSince_{};
    milliseconds outDeadline_{0};

    // The base address of the QuvInit that started the driver, until QuvDeInit.
    std::optional<int32_t> startedAt_;
    milliseconds initDeadline_{0};
};

}  // namespace

std::shared_ptr<CallLane> makeIsolatedLane(const std::filesystem::path& library, const std::filesystem::path& helper,
                                           milliseconds restartDelay)
{
    return std::make_shared<IsolatedLane>(library, helper, restartDelay);
}

}  // namespace quv::platform::detail
