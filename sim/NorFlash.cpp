/*
 * Keeps flash content as one byte array for each configured range, with starts and contents
 * matched by index. Checks, writes and reads all turn an address into an area and offset through
 * locate, one byte at a time, so an access may run across areas whose addresses adjoin.
 */
#include "NorFlash.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

NorFlash::NorFlash(const std::vector<FlashRange>& ranges, unsigned char fill) {
    for (const auto& r : ranges) {
        const std::uint32_t span = r.max > r.min ? r.max - r.min : 0;
        // Rounds up to whole blocks: a span of 513 gives (513 + 511) / 512 = 2 blocks, 1024 bytes.
        // An empty or reversed range gives an area of no bytes.
        const std::size_t length = (std::size_t{span} + blockBytes - 1) / blockBytes * blockBytes;
        starts.push_back(r.min);
        contents.emplace_back(length, fill);
    }
}

// The first matching area wins if ranges overlap.
std::optional<std::pair<std::size_t, std::size_t>> NorFlash::locate(std::uint32_t address) const {
    for (std::size_t i = 0; i < contents.size(); ++i)
        if (address >= starts[i] && address - starts[i] < contents[i].size())
            return std::make_pair(i, static_cast<std::size_t>(address - starts[i]));
    return std::nullopt;
}

bool NorFlash::contains(std::uint32_t address, std::size_t length) const {
    for (std::size_t k = 0; k < length; ++k)
        if (!locate(static_cast<std::uint32_t>(address + k))) return false;
    return true;
}

bool NorFlash::program(std::uint32_t address, const Bytes& data, int stuckOffset) {
    if (!contains(address, data.size())) return false;
    // Every byte is checked before the first is written, so a refusal leaves nothing half
    // programmed.
    for (std::size_t k = 0; k < data.size(); ++k) {
        const auto at = locate(static_cast<std::uint32_t>(address + k));
        // Old 0xF0 accepts 0x30, but 0x0F gives 0xF0 & 0x0F = 0x00 and is refused.
        if ((contents[at->first][at->second] & data[k]) != data[k]) return false;
    }
    for (std::size_t k = 0; k < data.size(); ++k) {
        if (static_cast<int>(k) == stuckOffset) continue;
        const auto at = locate(static_cast<std::uint32_t>(address + k));
        contents[at->first][at->second] = data[k];
    }
    // A write with a stuck byte is recorded at full length too.
    written.push_back({address, data.size()});
    return true;
}

void NorFlash::erase() {
    for (auto& area : contents) std::fill(area.begin(), area.end(), 0xFF);
    ++eraseCount;
}

bool NorFlash::blank() const {
    const auto erased = [](unsigned char b) { return b == 0xFF; };
    return std::all_of(contents.begin(), contents.end(),
                       [&](const Bytes& area) { return std::all_of(area.begin(), area.end(), erased); });
}

Bytes NorFlash::read(std::uint32_t address, std::size_t length) const {
    Bytes out;
    out.reserve(length);
    for (std::size_t k = 0; k < length; ++k) {
        const auto at = locate(static_cast<std::uint32_t>(address + k));
        if (!at) throw std::out_of_range("flash address outside the ranges");
        out.push_back(contents[at->first][at->second]);
    }
    return out;
}

} // namespace sim
