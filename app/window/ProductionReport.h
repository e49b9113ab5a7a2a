#pragma once

#include "foundation/Str.h"

// "progRep.txt" beside the program, what a production line ("-prod") reads
// after the run: two lines ended by CR LF, the outcome word ("OK" or "ERROR")
// and the result text as the run left it (its own line breaks included). A
// line never reads a report that is not this run's: where none can be
// written, standard error and the exit status say so.
class ProductionReport {
public:
    static constexpr const char* fileName = "progRep.txt";

    // appDir: the program's folder, ending in "/".
    explicit ProductionReport(const KELMO::Str& appDir);
    const KELMO::Str& path() const { return file; }

    // At every start: the report of an earlier run is emptied in place, so that
    // it keeps its owner, group, mode and ACL; one this user may not write
    // stays as it is (platform/StaleFile.h).
    void clearStale();
    // At the end of a production run: the report written by the rule for
    // replaced files, with the descriptors held back for the end of the run
    // given back first. Where it cannot be written, the reason and the two
    // lines go to standard error and the trace log, and the program's exit
    // status becomes reportNotWrittenExitStatus.
    void write(const KELMO::Str& word, const KELMO::Str& result);
    // A production run that ends without its report (the window closed before
    // the end): when the report of an earlier run survived the start, it is
    // told as one that cannot be written, with the outcome "ERROR".
    void endWithoutOutcome(const KELMO::Str& result);
    // True once this process has told a run's outcome: its report written, or
    // standard error told why it could not be. One run, one outcome.
    static bool toldThisRun();

private:
    void tellNotWritten(const KELMO::Str& reason, const KELMO::Str& word, const KELMO::Str& result);

    KELMO::Str file;
    // Why the report of an earlier run is still there to read; empty when it is not.
    KELMO::Str staleReason;
    bool ended = false;
};
