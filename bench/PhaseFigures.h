#pragma once

#include "sim/Controller.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

// The time a number of bytes takes on the wire at 10 bits a byte.
inline double wireMs(std::size_t bytes, int baud) { return static_cast<double>(bytes) * 10.0 * 1000.0 / baud; }

// Rounds a wait up to the poll that ends it: what the engine's 10 ms polling model
// predicted for a reply roundTripMs after its request, first looked at after firstLookMs.
inline double polledMs(double roundTripMs, double firstLookMs, double pollMs) {
    const double late = std::max(roundTripMs - firstLookMs, 0.0);
    return firstLookMs + static_cast<double>(static_cast<std::int64_t>((late + pollMs - 1e-9) / pollMs)) * pollMs;
}

// One phase of a run as the simulated wire saw it, to the microsecond: from its
// first request to the moment the engine could go on after its last reply.
struct Phase {
    std::size_t exchanges = 0;
    std::size_t sent = 0;
    std::size_t received = 0;
    double wireMs = 0;       // the bytes of both ways at the line's rate
    double controllerMs = 0; // the simulated controller's own time: its reply latency and its work
    double fixedMs = 0;      // the fixed waits the protocol names, inside the phase
    double engineMs = 0;     // the rest: from when the engine could go on to its next request
    double pollingModelMs = 0;
    // Waits that run from each request, the reply arriving inside them (see addWaited).
    int waitFromRequestMs = 0;
    double replyMsTotal = 0; // from each request to the end of its reply
    double replyMsLongest = 0;
    double lateMs = 0; // replies that ended past their wait
    std::int64_t firstUs = -1;
    std::int64_t readyUs = 0; // when the engine could go on after the latest exchange

    // An exchange at baud; fixedMs of the protocol's waits belong to it, and the
    // engine can go on no earlier than readyUs; modelMs is what the polling model predicted.
    void add(const sim::Exchange& e, int baud, double fixed, std::int64_t ready, double modelMs) {
        const double wire = bench::wireMs(e.bytes.size(), baud) + bench::wireMs(e.reply.size(), baud);
        if (firstUs < 0) firstUs = e.timeUs;
        else engineMs += static_cast<double>(e.timeUs - readyUs) / 1000.0;
        ++exchanges;
        sent += e.bytes.size();
        received += e.reply.size();
        wireMs += wire;
        if (!e.reply.empty()) controllerMs += static_cast<double>(e.dueUs - e.timeUs) / 1000.0 - wire;
        fixedMs += fixed;
        pollingModelMs += modelMs;
        readyUs = ready;
    }
    // An exchange whose reply is polled for from its request, every 10 ms.
    void add(const sim::Exchange& e, int baud) {
        add(e, baud, 0, e.dueUs, e.reply.empty() ? 0 : polledMs(static_cast<double>(e.dueMs - e.timeMs), 0, 10));
    }
    // An exchange after whose reply the engine pauses pauseMs, a wait the protocol names.
    void addPaused(const sim::Exchange& e, int baud, int pauseMs) {
        add(e, baud, pauseMs, e.dueUs + pauseMs * 1000,
            polledMs(static_cast<double>(e.dueMs - e.timeMs), 0, 10) + pauseMs);
    }
    // An exchange whose request starts a wait the protocol names, waitMs, after which
    // the engine looks for the reply: the reply's wire time and the controller's
    // latency run inside the wait, and only a reply longer than the wait adds to it.
    void addWaited(const sim::Exchange& e, int baud, int waitMs, double modelMs) {
        const std::int64_t waitEndUs = e.timeUs + waitMs * 1000;
        const double replyMs = static_cast<double>(e.dueUs - e.timeUs) / 1000.0;
        waitFromRequestMs = waitMs;
        replyMsTotal += replyMs;
        replyMsLongest = std::max(replyMsLongest, replyMs);
        lateMs += static_cast<double>(std::max<std::int64_t>(e.dueUs - waitEndUs, 0)) / 1000.0;
        add(e, baud, waitMs, std::max(e.dueUs, waitEndUs), modelMs);
    }
    double wallMs() const { return firstUs < 0 ? 0 : static_cast<double>(readyUs - firstUs) / 1000.0; }
};

inline void printCpu(const Phase& p, double cpuSeconds) {
    std::printf("    worker thread CPU       %9.3f s (%.2f%% of one core)\n", cpuSeconds,
                p.wallMs() > 0 ? 100.0 * cpuSeconds * 1000 / p.wallMs() : 0.0);
}

// A phase of waits that run from each request (Phase::addWaited): the replies
// arrive inside them, so the wall time is the waits, the replies that outlasted
// them and the engine's own time; the wire and the controller hide in the waits.
inline void printWaited(const char* name, const Phase& p, double cpuSeconds) {
    const double wall = p.wallMs();
    const auto share = [&](double ms) { return wall > 0 ? 100.0 * ms / wall : 0.0; };
    std::printf("  %s: %zu exchanges, %zu bytes sent, %zu back\n", name, p.exchanges, p.sent, p.received);
    std::printf("    wall time               %9.3f s\n", wall / 1000);
    std::printf("    fixed waits             %9.3f s (%.1f%% of the wall time: %d ms from each request)\n",
                p.fixedMs / 1000, share(p.fixedMs), p.waitFromRequestMs);
    std::printf("    replies, inside them    %9.1f ms on average, %.1f ms the longest"
                " (wire %.3f s, controller %.3f s in all)\n",
                p.exchanges > 0 ? p.replyMsTotal / static_cast<double>(p.exchanges) : 0.0, p.replyMsLongest,
                p.wireMs / 1000, p.controllerMs / 1000);
    std::printf("    past the fixed waits    %9.3f s (%.1f%%): replies longer than their wait %.3f s,"
                " the engine's own time %.3f s\n",
                (p.lateMs + p.engineMs) / 1000, share(p.lateMs + p.engineMs), p.lateMs / 1000, p.engineMs / 1000);
    std::printf("    polling model predicts  %9.3f s (%.1f%% of the wall time)\n", p.pollingModelMs / 1000,
                share(p.pollingModelMs));
    printCpu(p, cpuSeconds);
}

// One phase's figures. Where the fixed waits come after the replies, the wall time
// is the waits, the wire, the controller and the engine one after another; waits
// from each request are printed by printWaited. cpuSeconds: the worker's CPU time
// in the phase, as the phase texts mark it.
inline void print(const char* name, const Phase& p, double cpuSeconds) {
    if (p.waitFromRequestMs > 0) return printWaited(name, p, cpuSeconds);
    const double bulk = p.wallMs() - p.fixedMs;
    const auto ratio = [&](double ms) { return p.wireMs > 0 ? ms / p.wireMs : 0.0; };
    std::printf("  %s: %zu exchanges, %zu bytes sent, %zu back\n", name, p.exchanges, p.sent, p.received);
    std::printf("    wall time               %9.3f s\n", p.wallMs() / 1000);
    std::printf("    fixed waits             %9.3f s\n", p.fixedMs / 1000);
    std::printf("    wire time, both ways    %9.3f s\n", p.wireMs / 1000);
    std::printf("    wall without the fixed waits / wire   %6.3f (%.1f%% of line rate)\n", ratio(bulk),
                bulk > 0 ? 100.0 * p.wireMs / bulk : 0.0);
    std::printf("      of it the controller's latency and work %7.3f s, the engine's own time %7.3f s\n",
                p.controllerMs / 1000, p.engineMs / 1000);
    std::printf("    polling model predicts  %9.3f s (without the fixed waits / wire %6.3f)\n",
                p.pollingModelMs / 1000, ratio(p.pollingModelMs - p.fixedMs));
    printCpu(p, cpuSeconds);
}

// The worker's CPU time as a share of one core over the run, and the process's peak resident memory.
inline void printRun(double wallSeconds, double workerCpuSeconds) {
    std::printf("  run wall time             %9.3f s\n", wallSeconds);
    std::printf("  worker thread CPU         %9.3f s (%.2f%% of one core)\n", workerCpuSeconds,
                wallSeconds > 0 ? 100.0 * workerCpuSeconds / wallSeconds : 0.0);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            std::printf("  peak resident memory      %9.1f MB\n", std::strtod(line.c_str() + 6, nullptr) / 1024);
}

} // namespace bench
