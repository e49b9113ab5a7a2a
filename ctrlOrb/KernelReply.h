#pragma once

namespace KELMO::CTRLORB {

// A kernel reply is: the echoed command code, p further leading bytes, the
// payload, then the checksum low and high byte. The kernels in the field
// compute the checksum from position p up to and including position size - 4,
// so the last payload byte is not covered: the range ends this many bytes
// before the end of the reply. The simulated kernel uses the same constant.
inline constexpr int replyChecksumTailExcluded = 3;

} // namespace KELMO::CTRLORB
