/*
 * Keeps the flash content as one byte vector per layout block and resolves reads, writes and range
 * checks byte by byte through the same lookup, so a range may run across adjoining blocks but not
 * over a gap.
 */
#include "Flash.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

Flash::Flash(std::uint32_t base, std::vector<FlashBlock> blocks, unsigned char fill)
    : baseAddress(base), layout(std::move(blocks)) {
    for (const auto& b : layout) contents.emplace_back(b.length, fill);
}

std::optional<std::pair<std::size_t, std::size_t>> Flash::locate(std::uint32_t address) const {
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // Summed in 64 bits so that a block ending at the top of the 32-bit address space does not
        // wrap to a low end address.
        const std::uint64_t start = std::uint64_t{baseAddress} + layout[i].from;
        if (address >= start && address < start + layout[i].length)
            return std::make_pair(i, static_cast<std::size_t>(address - start));
    }
    return std::nullopt;
}

bool Flash::contains(std::uint32_t address, std::size_t length) const {
    for (std::size_t k = 0; k < length; ++k)
        if (!locate(static_cast<std::uint32_t>(address + k))) return false;
    return true;
}

bool Flash::write(std::uint32_t address, const Bytes& data) {
    // Checking the whole range first keeps a refused write from leaving part of its data behind.
    // Empty data passes and is recorded with length 0.
    if (!contains(address, data.size())) return false;
    for (std::size_t k = 0; k < data.size(); ++k) {
        const auto at = locate(static_cast<std::uint32_t>(address + k));
        contents[at->first][at->second] = data[k];
    }
    written.push_back({address, data.size()});
    return true;
}

void Flash::erase() {
    for (auto& block : contents) std::fill(block.begin(), block.end(), 0xFF);
    ++eraseCount;
}

Bytes Flash::read(std::uint32_t address, std::size_t length) const {
    Bytes out;
    out.reserve(length);
    for (std::size_t k = 0; k < length; ++k) {
        const auto at = locate(static_cast<std::uint32_t>(address + k));
        if (!at) throw std::out_of_range("flash address outside the blocks");
        out.push_back(contents[at->first][at->second]);
    }
    return out;
}

} // namespace sim
