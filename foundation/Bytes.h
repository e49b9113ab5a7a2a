#pragma once

#include <vector>

// The byte buffer: commands, answers, frames and file contents travel as bVect.
using bVect = std::vector<unsigned char>;

namespace KELMO {

using ::bVect;

// Appends all of src to dst and returns dst, so that appends nest.
bVect& appendBytes(bVect& dst, const bVect& src);

} // namespace KELMO
