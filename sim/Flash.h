#pragma once

#include "Mode0Setup.h"

#include "platform/SerialPort.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

using platform::Bytes;

// The controller's flash: blocks at base + from, erased to 0xFF. A write lands
// as given (the kernel programs whole chunks) and is refused whole when one of
// its bytes lies outside every block.
class Flash {
public:
    struct Write {
        std::uint32_t address = 0;
        std::size_t length = 0;
    };

    Flash() = default;
    Flash(std::uint32_t base, std::vector<FlashBlock> blocks, unsigned char fill);

    std::uint32_t base() const { return baseAddress; }
    const std::vector<FlashBlock>& blocks() const { return layout; }

    bool contains(std::uint32_t address, std::size_t length) const;
    // false, and nothing written, when the range is not inside the blocks.
    bool write(std::uint32_t address, const Bytes& data);
    void erase();

    // Raises std::out_of_range when a byte lies outside the blocks.
    Bytes read(std::uint32_t address, std::size_t length) const;
    // The whole content of block i.
    const Bytes& block(std::size_t i) const { return contents.at(i); }

    // Every accepted write in order, and the number of chip erases.
    const std::vector<Write>& writes() const { return written; }
    int erases() const { return eraseCount; }

private:
    std::optional<std::pair<std::size_t, std::size_t>> locate(std::uint32_t address) const;

    std::uint32_t baseAddress = 0;
    std::vector<FlashBlock> layout;
    std::vector<Bytes> contents;
    std::vector<Write> written;
    int eraseCount = 0;
};

} // namespace sim
