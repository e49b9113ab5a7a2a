#pragma once

// The exit status of a production run whose report could not be written; the
// program ends with 0 in every case but these two.
constexpr int reportNotWrittenExitStatus = 3;
// The same for a production run that found another one of its program folder in
// progress: either way, this run has no report of its own to read.
constexpr int productionRunInProgressExitStatus = reportNotWrittenExitStatus;

// How long the end of the program, or of a closed production run, waits for an aborted engine.
constexpr int dwlEngineStopMs = 30000;

// The status the process ends with: 0 unless a part of the program set another.
int programExitStatus();
void setProgramExitStatus(int status);

// The end of the program while a download engine may still run: the engine is
// asked to stop and given up to timeoutMs to end. When it still runs, the
// program ends at once, with its exit status, after a trace line, without
// destroying its static objects, since the engine must never write a status
// variable that is gone.
void stopDwlEngineBeforeExit(int timeoutMs);
