#pragma once

#include "DwlTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace KELMO::CTRLORB {

// Where the 512-byte blocks of a download mode 1 image lie in flash, in image
// order; writing, checking and reading all walk it, so they always agree.
// Range 0 starts at "MinFLASH" and takes blocks while their start lies below
// "MaxFLASH" (the last one may run past it). Then range 1 ("MinFLASH1",
// "MaxFLASH1"), then range 2, each only when both its values are non-zero: its
// first block goes to its start without a bound test, later ones while below
// its bound. The plan ends at the first missing range. Values are read when
// the walk reaches them; a start or bound that is no integer text raises the
// class library's conversion error.
class Mode1BlockPlan {
public:
    static constexpr std::uint32_t blockBytes = 512;

    explicit Mode1BlockPlan(DwlParams& params);

    // The next block's address; nothing once the ranges have ended.
    std::optional<std::uint32_t> next();

    // The first limit addresses of the plan (fewer when the ranges end first).
    static std::vector<std::uint32_t> first(DwlParams& params, std::size_t limit);

private:
    DwlParams& params;
    int range = 0;
    std::uint64_t address = 0; // wide, so a range near the top of the address space ends rather than wraps
    std::optional<std::uint32_t> bound;
    bool ended = false;
};

} // namespace KELMO::CTRLORB
