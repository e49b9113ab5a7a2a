/*
 * Delivers the outcome of a production run to whoever reads the report file, or says on standard
 * error why it could not. clearStale comes first and remembers why an old report survived; the run
 * then ends through write or endWithoutOutcome. The ended flag keeps the second silent once the
 * first has run.
 */
#include "ProductionReport.h"

#include "EndOfRunDescriptors.h"

#include "app/ProgramExit.h"

#include "foundation/TraceLog.h"
#include "platform/ReplacingFile.h"
#include "platform/StaleFile.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// Shared by the whole process, so the question needs no report object, and atomic, so that it may
// be asked from another thread.
std::atomic<bool> outcomeTold{false};

} // namespace

ProductionReport::ProductionReport(const KELMO::Str& appDir) : file(appDir + fileName) {}

void ProductionReport::clearStale() {
    staleReason = platform::clearStaleFile(file);
    if (!staleReason.empty())
        KELMO_LOG((file + " of an earlier run cannot be emptied: " + staleReason).c_str());
}

void ProductionReport::write(const KELMO::Str& word, const KELMO::Str& result) {
    ended = true;
    // Must come before writeWhole, which needs a free descriptor to create its file.
    releaseEndOfRunDescriptors();
    const KELMO::Str report = word + "\r\n" + result + "\r\n";
    const std::string why = platform::ReplacingFile::writeWhole(file, report.data(), report.size());
    if (!why.empty()) tellNotWritten(why, word, result);
    outcomeTold.store(true);
}

bool ProductionReport::toldThisRun() {
    return outcomeTold.load();
}

void ProductionReport::endWithoutOutcome(const KELMO::Str& result) {
    // With no old report left behind, a reader finds no outcome to mistake for this run's, so
    // nothing is told.
    if (ended || staleReason.empty()) return;
    ended = true;
    releaseEndOfRunDescriptors();
    tellNotWritten(staleReason, "ERROR", result);
}

void ProductionReport::tellNotWritten(const KELMO::Str& reason, const KELMO::Str& word,
                                      const KELMO::Str& result) {
    const KELMO::Str text = file + " cannot be written: " + reason + "\n" + word + "\n" + result;
    KELMO_LOG(text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    setProgramExitStatus(reportNotWrittenExitStatus);
}
