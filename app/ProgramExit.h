#pragma once

// The end of the program while a download engine may still run: the engine is
// asked to stop and given up to timeoutMs to end. When it still runs, the
// program ends at once after a trace line, without destroying its static
// objects, since the engine must never write a status variable that is gone.
void stopDwlEngineBeforeExit(int timeoutMs);
