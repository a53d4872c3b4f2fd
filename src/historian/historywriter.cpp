/*
 * Carries batches from the callers' threads to the store through a queue under one mutex. add()
 * appends and wakes the writer's thread; its loop in run() opens a store when it has none, sleeps
 * until a batch or a removal is due, empties the queue into a batch and writes that without the
 * lock. A failure closes the store and the next turn opens another, after a back-off wait when an
 * open or a write failed. The events, cells, flags and status are shared under the mutex, while
 * the store and its timing belong to the writer's thread.
 */
#include "historian/historywriter.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "mqtt/backoff.h"

namespace quv::historian {

namespace {

using Clock = std::chrono::steady_clock;

// A store's failures name the database themselves; anything else (out of memory) is named here.
std::string whyOf(const std::exception& e, const DatabaseUrl& url)
{
    // A StoreFailure already carries the database's name, so adding it again would show it twice.
    return dynamic_cast<const StoreFailure*>(&e) ? std::string(e.what()) : url.shown + ": " + e.what();
}

}  // namespace

struct HistoryWriter::Private {
    // backoff reads setup, not the moved-from s; that works because setup is declared, and so
    // initialised, before it.
    explicit Private(WriterSetup s) : setup(std::move(s)), backoff(setup.firstRetry, setup.longestRetry) {}

    WriterSetup setup;
    std::function<void(std::vector<CellMemory>)> opened;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable wake;     // work, or stop
    std::condition_variable settled;  // a write ended
    std::deque<StoredEvent> events;   // waiting, oldest first
    // One entry per cell, so its size is bound by the number of cells and pendingLimit does not
    // apply to it.
    std::map<std::string, CellMemory, std::less<>> cells;  // the newest memory of each cell waiting
    bool stopping = false;
    bool writing = false;
    bool overflowed = false;  // events were dropped since the last write; told once
    bool overflowTold = false;
    WriterStatus status;

    // The writer's thread only.
    std::unique_ptr<HistoryStore> store;
    // The memories are read and handed to opened just once. At a later opening, what waits here
    // may be newer than what the database holds.
    bool everOpened = false;
    mqtt::Backoff backoff;
    std::string problem;  // the cause told last; empty while writes succeed
    Clock::time_point lastTransaction{};
    // Zero lies in the past, so the first look for old events comes right after the first opening.
    Clock::time_point nextRemoval{};
    int64_t removedThisSweep = 0;

    void run();
    bool openStore();
    void writeWaiting();
    void removeOld();
    void failed(const std::string& why);
    void waitBeforeRetry();
    void log(const std::string& line) const
    {
        if (setup.log) setup.log(line);
    }
    // Under the lock: what waits beyond the bound goes, the oldest first.
    void keepBound()
    {
        if (events.size() <= setup.pendingLimit) return;
        // With a limit of 1000000 and 1000003 events waiting, the 3 at the front go.
        const std::size_t drop = events.size() - setup.pendingLimit;
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(drop));
        status.dropped += drop;
        overflowed = true;
    }
    bool somethingWaits() const { return !events.empty() || !cells.empty(); }
};

HistoryWriter::HistoryWriter(WriterSetup setup) : d(std::make_unique<Private>(std::move(setup))) {}

HistoryWriter::~HistoryWriter() { stop(); }

void HistoryWriter::start(std::function<void(std::vector<CellMemory>)> opened)
{
    if (d->thread.joinable()) return;
    // Set before the thread exists, so the thread can read it without the lock.
    d->opened = std::move(opened);
    d->thread = std::thread([this] { d->run(); });
}

void HistoryWriter::add(Batch batch)
{
    if (batch.empty()) return;
    {
        std::lock_guard lock(d->mutex);
        for (StoredEvent& e : batch.events) d->events.push_back(std::move(e));
        for (CellMemory& m : batch.cells) d->cells.insert_or_assign(m.cell, std::move(m));
        d->keepBound();
        d->status.waiting = d->events.size();
    }
    d->wake.notify_one();
}

void HistoryWriter::stop() noexcept
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->thread.joinable()) d->thread.join();
}

bool HistoryWriter::settle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(d->mutex);
    // writing counts as well: while a batch is on its way to the store the queue is already empty,
    // though nothing is stored yet.
    return d->settled.wait_for(lock, limit, [&] { return !d->somethingWaits() && !d->writing; });
}

WriterStatus HistoryWriter::status() const
{
    std::lock_guard lock(d->mutex);
    return d->status;
}

void HistoryWriter::Private::run()
{
    while (true) {
        {
            std::unique_lock lock(mutex);
            // With an open store the loop goes on until the queue is written. Without one it ends
            // at once, so that stop() does not wait for a database that is away; a last write that
            // fails resets the store and ends here too.
            if (stopping && (!store || !somethingWaits())) break;
        }
        if (!store && !openStore()) {
            waitBeforeRetry();
            continue;
        }
        {
            // Until a batch is due (batchEvery after the last began, once something waits),
            // old events are due, or the writer is to stop.
            std::unique_lock lock(mutex);
            const auto due = [&] { return std::max(lastTransaction + setup.batchEvery, Clock::now()); };
            while (!stopping) {
                const auto now = Clock::now();
                // With batchEvery at 200 ms and the last batch begun at 1000 ms, an event heard at
                // 1050 waits until 1200, and one heard at 1500 is written at once.
                if (somethingWaits() && now >= lastTransaction + setup.batchEvery) break;
                if (now >= nextRemoval) break;
                const auto until = somethingWaits() ? std::min(due(), nextRemoval) : nextRemoval;
                // add(), stop() and spurious wakes all end this wait, so the loop checks the
                // conditions anew each time.
                wake.wait_until(lock, until);
            }
        }
        writeWaiting();
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            stop = stopping;
        }
        if (!stop && store && Clock::now() >= nextRemoval) removeOld();
    }
    // What could not be written is told, so that nobody takes the history for complete.
    std::lock_guard lock(mutex);
    if (somethingWaits())
        log(std::to_string(events.size()) + " events were not written: the database " + setup.url.shown + " is away");
    writing = false;
    settled.notify_all();
}

bool HistoryWriter::Private::openStore()
{
    try {
        store = historian::openStore(setup.url, HistoryStore::Use::Intake);
    } catch (const std::exception& e) {
        failed(whyOf(e, setup.url));
        return false;
    }
    if (!everOpened) {
        log("opened the database " + setup.url.shown + " (schema version " + std::to_string(store->schemaVersion()) + ")");
        std::vector<CellMemory> memories;
        try {
            memories = store->cellMemories();
        } catch (const std::exception& e) {
            // Closed with everOpened still false, so the next try opens the store and asks for the
            // memories again. Nothing is written before they were handed over.
            store.reset();
            failed(whyOf(e, setup.url));
            return false;
        }
        everOpened = true;
        if (opened) opened(std::move(memories));
    }
    return true;
}

void HistoryWriter::Private::writeWaiting()
{
    Batch batch;
    bool toldOverflow = false;
    {
        std::lock_guard lock(mutex);
        if (!somethingWaits() || !store) return;
        batch.events.assign(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
        events.clear();
        for (auto& [name, m] : cells) batch.cells.push_back(std::move(m));
        cells.clear();
        // Set under the same lock that empties the queue, so settle() cannot see both as idle in
        // between.
        writing = true;
        toldOverflow = overflowed && !overflowTold;
        if (toldOverflow) overflowTold = true;
    }
    if (toldOverflow)
        log("the database " + setup.url.shown + " is away: more than " + std::to_string(setup.pendingLimit) +
            " events wait, the oldest are dropped");
    lastTransaction = Clock::now();
    try {
        store->write(batch);
    } catch (const std::exception& e) {
        {
            // Back in front of what came meanwhile, which is newer.
            std::lock_guard lock(mutex);
            // Pushed in reverse to keep the order: a batch of a, b before a waiting c gives b, c
            // and then a, b, c.
            for (auto it = batch.events.rbegin(); it != batch.events.rend(); ++it) events.push_front(std::move(*it));
            // try_emplace leaves a memory that came during the write in place, since it is newer
            // than the one in the batch.
            for (CellMemory& m : batch.cells) cells.try_emplace(m.cell, std::move(m));
            keepBound();
            status.waiting = events.size();
            writing = false;
        }
        store.reset();
        failed(whyOf(e, setup.url));
        settled.notify_all();
        waitBeforeRetry();
        return;
    }
    // Opening the store again does not clear problem; a batch that went in does. So the recovery
    // is told when events are really stored.
    const bool resumed = !problem.empty();
    uint64_t dropped = 0;
    {
        std::lock_guard lock(mutex);
        status.written += batch.events.size();
        ++status.transactions;
        status.waiting = events.size();
        status.open = true;
        status.problem.clear();
        dropped = status.dropped;
        writing = false;
        overflowed = false;
        overflowTold = false;
    }
    settled.notify_all();
    backoff.succeeded();
    if (resumed)
        log("the database " + setup.url.shown + " takes the writes again: " + std::to_string(batch.events.size()) +
            " events that waited are written" + (dropped ? " (" + std::to_string(dropped) + " dropped in all)" : ""));
    problem.clear();
}

void HistoryWriter::Private::removeOld()
{
    const auto cutoff = std::chrono::system_clock::now() - std::chrono::days(setup.keepDays);
    int64_t removed = 0;
    try {
        removed = store->removeBefore(cutoff, setup.removeSlice);
    } catch (const std::exception& e) {
        store.reset();
        failed(whyOf(e, setup.url));
        // There is no back-off wait on this path. Putting the next removal off keeps one that
        // fails repeatedly from closing the store after each batch.
        nextRemoval = Clock::now() + setup.removeEvery;
        return;
    }
    removedThisSweep += removed;
    {
        std::lock_guard lock(mutex);
        status.removed += static_cast<uint64_t>(removed);
    }
    // A full slice: more may be left, removed after the next batch.
    if (removed >= setup.removeSlice) {
        // Due at once, but run() writes what waits before it comes back here. With slices of
        // 10000, 25000 old events go in three turns of 10000, 10000 and 5000; the last is short of
        // a slice, ends the sweep and logs 25000.
        nextRemoval = Clock::now();
        return;
    }
    if (removedThisSweep > 0)
        log("removed " + std::to_string(removedThisSweep) + " events older than " + std::to_string(setup.keepDays) +
            (setup.keepDays == 1 ? " day" : " days"));
    removedThisSweep = 0;
    nextRemoval = Clock::now() + setup.removeEvery;
}

void HistoryWriter::Private::failed(const std::string& why)
{
    {
        std::lock_guard lock(mutex);
        ++status.failures;
        status.open = false;
        status.problem = why;
    }
    // Told once while it lasts, with its first cause; the status keeps the newest.
    if (problem.empty()) log("cannot write to the database " + why);
    problem = why;
}

void HistoryWriter::Private::waitBeforeRetry()
{
    std::unique_lock lock(mutex);
    // add() wakes this wait too, but the predicate looks at stopping alone, so new events do not
    // shorten the back-off while stop() ends it at once.
    wake.wait_for(lock, backoff.failed(), [&] { return stopping; });
}

}  // namespace quv::historian
