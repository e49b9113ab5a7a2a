#pragma once

#include "Mode1Setup.h"

#include "platform/SerialPort.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

using platform::Bytes;

// The NOR flash of a mode 1 controller, one area a range (see FlashRange).
// Programming only clears bits: a write that needs a 0 bit back at 1 is
// refused whole, while writing what is already there is accepted. Only the
// erase brings bytes back to 0xFF.
class NorFlash {
public:
    static constexpr std::uint32_t blockBytes = 512;

    struct Write {
        std::uint32_t address = 0;
        std::size_t length = 0;
    };

    NorFlash() = default;
    NorFlash(const std::vector<FlashRange>& ranges, unsigned char fill);

    bool contains(std::uint32_t address, std::size_t length) const;
    // false, and nothing written, when the range lies outside the flash or a
    // byte would need a bit set. The byte at stuckOffset (if any) keeps its old
    // value: a cell that does not take its write.
    bool program(std::uint32_t address, const Bytes& data, int stuckOffset = -1);
    void erase();
    bool blank() const;

    // Raises std::out_of_range when a byte lies outside the flash.
    Bytes read(std::uint32_t address, std::size_t length) const;
    // Start and content of area i (range i of the setup).
    std::uint32_t areaStart(std::size_t i) const { return starts.at(i); }
    const Bytes& area(std::size_t i) const { return contents.at(i); }
    std::size_t areas() const { return contents.size(); }

    // Every accepted write in order, and the number of erases.
    const std::vector<Write>& writes() const { return written; }
    int erases() const { return eraseCount; }

private:
    std::optional<std::pair<std::size_t, std::size_t>> locate(std::uint32_t address) const;

    std::vector<std::uint32_t> starts;
    std::vector<Bytes> contents;
    std::vector<Write> written;
    int eraseCount = 0;
};

} // namespace sim
