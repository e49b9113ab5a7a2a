#include "DwlOrb.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace KELMO::CTRLORB {

namespace {

// Worker handles live here, outside the engines, so that shutdown can join
// them after the engines have deleted themselves.
struct Worker {
    std::thread thread;
    bool done = false;
};

std::mutex workersLock;
std::condition_variable workerEnded;
std::list<std::shared_ptr<Worker>> workers;
std::function<void()> jobStartHook;

void reapFinishedLocked(std::list<std::shared_ptr<Worker>>& finished) {
    for (auto it = workers.begin(); it != workers.end();) {
        if ((*it)->done) {
            finished.push_back(*it);
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
}

void joinAll(std::list<std::shared_ptr<Worker>>& finished) {
    for (auto& w : finished)
        if (w->thread.joinable()) w->thread.join();
}

} // namespace

void runDwlJob(DwlOrb* engine) {
    std::function<void()> hook;
    {
        std::lock_guard guard(workersLock);
        hook = jobStartHook;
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
    {
        std::lock_guard guard(workersLock);
        reapFinishedLocked(finished);
        workers.push_back(worker);
        worker->thread = std::thread([engine, worker] {
            runDwlJob(engine);
            std::lock_guard guard(workersLock);
            worker->done = true;
            workerEnded.notify_all();
        });
    }
    joinAll(finished);
}

// Tests: runs on the worker thread before the job body starts.
void setDwlJobStartHook(std::function<void()> hook) {
    std::lock_guard guard(workersLock);
    jobStartHook = std::move(hook);
}

bool shutdownDwlEngine(int timeoutMs) {
    requestDwlTermination();
    std::list<std::shared_ptr<Worker>> finished;
    bool allEnded;
    {
        std::unique_lock guard(workersLock);
        allEnded = workerEnded.wait_for(guard, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs), [] {
            for (const auto& w : workers)
                if (!w->done) return false;
            return true;
        });
        reapFinishedLocked(finished);
        if (!allEnded) {
            // A worker stuck in an exchange is left to finish on its own.
            for (auto& w : workers) w->thread.detach();
            workers.clear();
        }
    }
    joinAll(finished);
    return allEnded;
}

} // namespace KELMO::CTRLORB
