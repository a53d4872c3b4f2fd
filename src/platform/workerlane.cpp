// The worker lane: driver calls on a thread of their own, waited for up to a deadline.
//
// The worker thread owns everything it touches (the inner driver and the call it runs) through
// one shared state, so neither a caller that gave up nor a lane destroyed while a call is out
// leaves it touching freed memory: it finishes the call, drops the answer and, when the lane is
// gone, ends and frees the state.
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/driverchannel_p.h"

namespace quv::platform::detail {

namespace {

struct WorkerState {
    explicit WorkerState(std::unique_ptr<Driver> d) : driver(std::move(d)) {}

    std::mutex mutex;
    std::condition_variable wake;  // the worker: a call was posted, or the lane is gone
    std::condition_variable done;  // the caller: the call returned

    std::unique_ptr<Driver> driver;  // touched by the worker thread only
    DriverCall call;
    std::exception_ptr failure;
    bool posted = false;     // a call waits for the worker
    bool out = false;        // a call was posted and has not returned
    bool returned = false;   // the call returned; its answer is in call and failure
    bool abandoned = false;  // its caller stopped waiting: the worker drops the answer
    bool stop = false;       // the lane is gone
};

void serve(const std::shared_ptr<WorkerState>& s)
{
    std::unique_lock lock(s->mutex);
    for (;;) {
        s->wake.wait(lock, [&] { return s->posted || s->stop; });
        if (!s->posted) return;
        s->posted = false;
        DriverCall call = s->call;
        lock.unlock();
        std::exception_ptr failure;
        try {
            runDriverCall(*s->driver, call);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (s->abandoned) {
            s->abandoned = false;
            s->out = false;
        } else {
            s->call = call;
            s->failure = failure;
            s->returned = true;
            s->done.notify_all();
        }
    }
}

class WorkerLane final : public CallLane {
public:
    explicit WorkerLane(std::unique_ptr<Driver> inner) : state_(std::make_shared<WorkerState>(std::move(inner)))
    {
        thread_ = std::thread([s = state_] { serve(s); });
    }

    ~WorkerLane() override
    {
        bool out = false;
        {
            const std::lock_guard lock(state_->mutex);
            state_->stop = true;
            out = state_->out;
            state_->wake.notify_all();
        }
        // A call still out may never return; the worker holds its own share of the state.
        if (out) thread_.detach();
        else thread_.join();
    }

    void run(DriverCall& call, std::chrono::milliseconds deadline) override
    {
        std::unique_lock lock(state_->mutex);
        WorkerState& s = *state_;
        if (s.out) throwStillOut(call.op);
        s.call = call;
        s.failure = nullptr;
        s.posted = true;
        s.out = true;
        s.returned = false;
        s.wake.notify_all();
        if (!s.done.wait_for(lock, deadline, [&] { return s.returned; })) {
            // A call the worker has not taken yet is withdrawn: the driver never sees a call
            // its caller gave up on before it began.
            if (s.posted) {
                s.posted = false;
                s.out = false;
            } else {
                s.abandoned = true;
            }
            throwNotAnswering(call.op, deadline);
        }
        s.out = false;
        s.returned = false;
        call = s.call;
        if (const auto failure = std::exchange(s.failure, nullptr)) std::rethrow_exception(failure);
    }

private:
    std::shared_ptr<WorkerState> state_;
    std::thread thread_;
};

}  // namespace

std::shared_ptr<CallLane> makeWorkerLane(std::unique_ptr<Driver> inner)
{
    return std::make_shared<WorkerLane>(std::move(inner));
}

}  // namespace quv::platform::detail
