#include "DwlOrb.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace KELMO::CTRLORB {

namespace {

// Worker handles live here, outside the engines, so that shutdown can join
// them after the engines have deleted themselves.
struct Worker {
    std::thread thread;
    bool done = false;
};

void joinAll(std::list<std::shared_ptr<Worker>>& finished) {
    for (auto& w : finished)
        if (w->thread.joinable()) w->thread.join();
}

struct Workers {
    std::mutex lock;
    std::condition_variable ended;
    std::list<std::shared_ptr<Worker>> list;
    std::function<void()> jobStartHook;
    bool failNextStart = false;

    // At exit a finished worker is joined, so that a program that ran a job and
    // returns from main ends cleanly. One still running is the exit path's to
    // stop (shutdownDwlEngine); here it is only let go.
    ~Workers() {
        std::list<std::shared_ptr<Worker>> finished;
        {
            std::lock_guard guard(lock);
            for (auto& w : list)
                if (!w->done) w->thread.detach();
            finished.swap(list);
        }
        joinAll(finished);
    }
};

Workers workers;

void reapFinishedLocked(std::list<std::shared_ptr<Worker>>& finished) {
    for (auto it = workers.list.begin(); it != workers.list.end();) {
        if ((*it)->done) {
            finished.push_back(*it);
            it = workers.list.erase(it);
        } else {
            ++it;
        }
    }
}

bool allWorkersDoneLocked() {
    for (const auto& w : workers.list)
        if (!w->done) return false;
    return true;
}

} // namespace

void runDwlJob(DwlOrb* engine) {
    std::function<void()> hook;
    {
        std::lock_guard guard(workers.lock);
        hook = workers.jobStartHook;
    }
    try {
        if (hook) hook();
        engine->Execute();
    } catch (...) {
        // The job body handles its own failures; nothing may escape the thread.
    }
    try {
        delete engine;
    } catch (...) {
    }
}

void startDwlWorker(DwlOrb* engine) {
    auto worker = std::make_shared<Worker>();
    std::list<std::shared_ptr<Worker>> finished;
    std::exception_ptr failure;
    {
        std::lock_guard guard(workers.lock);
        reapFinishedLocked(finished);
        workers.list.push_back(worker);
        try {
            if (std::exchange(workers.failNextStart, false))
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            worker->thread = std::thread([engine, worker] {
                runDwlJob(engine);
                std::lock_guard guard(workers.lock);
                worker->done = true;
                workers.ended.notify_all();
            });
        } catch (const std::system_error& e) {
            // No thread: no entry that shutdown would wait for. The system's reason
            // (no thread left for this user, no address space for its stack) is
            // told with what could not start.
            workers.list.pop_back();
            failure = std::make_exception_ptr(
                std::system_error(e.code(), "Cannot start the download engine"));
        } catch (...) {
            workers.list.pop_back();
            failure = std::current_exception();
        }
    }
    joinAll(finished);
    if (failure) std::rethrow_exception(failure);
}

// Tests: runs on the worker thread before the job body starts.
void setDwlJobStartHook(std::function<void()> hook) {
    std::lock_guard guard(workers.lock);
    workers.jobStartHook = std::move(hook);
}

void failNextDwlWorkerStart() {
    std::lock_guard guard(workers.lock);
    workers.failNextStart = true;
}

bool waitForDwlEngine(int timeoutMs) {
    std::unique_lock guard(workers.lock);
    return workers.ended.wait_for(guard, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                  allWorkersDoneLocked);
}

bool shutdownDwlEngine(int timeoutMs) {
    requestDwlTermination();
    std::list<std::shared_ptr<Worker>> finished;
    bool allEnded;
    {
        std::unique_lock guard(workers.lock);
        allEnded = workers.ended.wait_for(guard, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                          allWorkersDoneLocked);
        reapFinishedLocked(finished);
        if (!allEnded) {
            // A worker stuck in an exchange is left to finish on its own.
            for (auto& w : workers.list) w->thread.detach();
            workers.list.clear();
        }
    }
    joinAll(finished);
    return allEnded;
}

} // namespace KELMO::CTRLORB
