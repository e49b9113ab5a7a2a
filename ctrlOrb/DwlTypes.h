#pragma once

#include "foundation/Str.h"

#include <map>

namespace KELMO::CTRLORB {

// The operation of one run; plain ints so that they travel as numbers.
struct DwlOp {
    enum : int { Download = 0, Upload = 1, DownloadZavi = 2, DownloadWeb = 3 };
};

// The state of the current run as published in dwlState.
struct DwlState {
    enum : int { Idle = 0, Running = 1, Finished = 2, Failed = 3, Aborted = 4 };
};

// Key to value, ordered byte-wise; a missing key reads as an empty value.
using DwlParams = std::map<KELMO::Str, KELMO::Str>;

// Programming-line modes of the user's settings ("UserProgramMode").
inline constexpr int PRG_MODE_AUTO = 0;
inline constexpr int PRG_MODE_DTR = 1;
inline constexpr int PRG_MODE_DTR_RTS = 2;
inline constexpr int PRG_MODE_MANUAL = 3;

inline constexpr int CONNECTION_LOCAL = 0;
inline constexpr int CONNECTION_REMOTE = 1;

// A flag parameter: the decimal reading of the value, set when not 0 ("0x1" is not set).
bool readFlag(const KELMO::Str& value);

// The programming-line type of a run from "UserProgramMode", "PrgModeNumLine"
// and the download mode: only download mode 1 honours the user's choice.
int programmingLineType(DwlParams& params, int downloadMode);

} // namespace KELMO::CTRLORB
