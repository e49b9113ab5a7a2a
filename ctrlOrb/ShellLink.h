#pragma once

#include "DwlLink.h"

#include "foundation/Bytes.h"
#include "foundation/Str.h"

#include <cstddef>
#include <cstdint>

// The text shell of download mode 2 controllers as every mode 2 step talks to
// it: the line speed, the wake-up by a break, the text wait and the file block
// with its acknowledgement bytes.
namespace KELMO::CTRLORB {

inline constexpr int shellBaud = 921600;
// Files go out in blocks of this size; the last holds the rest.
inline constexpr std::size_t shellBlockSize = 1024;
// The shell acknowledges every group of this many bytes with one "*"; an "X" reports an error.
inline constexpr std::size_t shellAckGroup = 64;
inline constexpr unsigned char shellAck = '*';
inline constexpr unsigned char shellError = 'X';

// Collects received bytes into received until it holds expected in any case, or
// maxPolls polls of pollMs have passed without it. received takes part as it is
// and ends in lower case; bytes behind the expected text stay in the receive buffer.
bool waitText(DwlLink& link, KELMO::Str& received, int maxPolls, const KELMO::Str& expected, int pollMs);

// Calls the shell's attention: the break goes on at most four times within about
// a second, and the wait ends as soon as any byte has arrived. A silent shell is
// not detected here.
void wakeUpShell(DwlLink& link);

// A command as one frame, with no terminating zero.
bool sendShellText(DwlLink& link, const KELMO::Str& text);

// Sends count bytes of data from first as one block and judges its
// acknowledgement: accepted when one "*" per started group of 64 bytes came
// within 500 ms and no "X" came with them.
bool sendShellBlock(DwlLink& link, const bVect& data, std::size_t first, std::size_t count);

} // namespace KELMO::CTRLORB
