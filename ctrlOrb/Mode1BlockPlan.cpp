/*
 * Walks up to three flash ranges and hands out one block address per call. The walk keeps its
 * place between calls and reads the caller's parameters as it goes, so the map must outlive it.
 */
#include "Mode1BlockPlan.h"

#include "foundation/ClassLibrary.h"

namespace KELMO::CTRLORB {

namespace {

constexpr int lastRange = 2;

KELMO::Str rangeKey(const char* name, int range) {
    return range == 0 ? KELMO::Str(name) : KELMO::Str(name) + range;
}

} // namespace

Mode1BlockPlan::Mode1BlockPlan(DwlParams& p) : params(p) {
    address = static_cast<std::uint32_t>(StrToInt(params[rangeKey("MinFLASH", 0)]));
}

std::optional<std::uint32_t> Mode1BlockPlan::next() {
    if (ended) return std::nullopt;
    if (!bound) bound = static_cast<std::uint32_t>(StrToInt(params[rangeKey("MaxFLASH", range)]));
    // With MinFLASH 0 and MaxFLASH 1000 the blocks start at 0 and 512; 1024 then moves on to range
    // 1.
    if (address >= *bound) {
        ++range;
        const bool exists = range <= lastRange && params[rangeKey("MinFLASH", range)].toInt() != 0 &&
                            params[rangeKey("MaxFLASH", range)].toInt() != 0;
        if (!exists) {
            ended = true;
            return std::nullopt;
        }
        address = static_cast<std::uint32_t>(StrToInt(params[rangeKey("MinFLASH", range)]));
        // Cleared so that the next call reads the new range's own bound.
        bound.reset();
    }
    const auto at = static_cast<std::uint32_t>(address);
    address += blockBytes;
    return at;
}

std::vector<std::uint32_t> Mode1BlockPlan::first(DwlParams& params, std::size_t limit) {
    std::vector<std::uint32_t> plan;
    // Returns before the walk is built, so a limit of 0 converts no parameter and cannot raise.
    if (limit == 0) return plan;
    Mode1BlockPlan walk(params);
    while (plan.size() < limit) {
        const auto at = walk.next();
        if (!at) break;
        plan.push_back(*at);
    }
    return plan;
}

} // namespace KELMO::CTRLORB
