/*
 * Loads a kernel into RAM through the boot ROM, then has that kernel write the program image to
 * flash. dwlKernel sends the kernel in checksummed blocks and ends with a jump command; dwlProg
 * then changes to the kernel's rate, learns its frame size and sends erase and write commands cut
 * to fit. They must run in that order, because the commands of dwlProg are answered by the loaded
 * kernel. Both refuse oversized images before sending, give a stop request a chance between
 * pieces, and feed one progress count: kernel bytes first, program bytes on top.
 */
#include "DwlOrb.h"

#include "EngineLog.h"
#include "EngineTexts.h"

#include <algorithm>

namespace KELMO::CTRLORB {

namespace {

const char* const kernelFunction = "DwlOrb::dwlKernel";
const char* const progFunction = "DwlOrb::dwlProg";

// Upper limit for one RAM block: a kernel of 10000 bytes goes out as 4095, 4095 and 1810 bytes.
constexpr std::uint32_t maxRamBlock = 0xFFF;
constexpr std::uint32_t bootRomAddressSpace = 0x10000;

// Address and length go high byte first, then the data, then the low byte of the sum of all bytes
// before it. Address 0x0100 with the two data bytes 0x10 and 0x20 sums to 0x01 + 0x02 + 0x30, so
// the frame ends in 0x33. The caller keeps first + length within the image.
bVect ramBlockFrame(std::uint16_t address, const bVect& image, std::size_t first, std::uint16_t length) {
    bVect frame;
    frame.reserve(5u + length + 1u);
    frame.assign({0x00, static_cast<unsigned char>(address >> 8), static_cast<unsigned char>(address & 0xFF),
                  static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length & 0xFF)});
    frame.insert(frame.end(), image.begin() + static_cast<std::ptrdiff_t>(first),
                 image.begin() + static_cast<std::ptrdiff_t>(first + length));
    unsigned sum = 0;
    for (unsigned char b : frame) sum += b;
    frame.push_back(static_cast<unsigned char>(sum & 0xFF));
    return frame;
}

// Low byte first, the reverse of the RAM frames: 0x012345 becomes 45 23 01. Bits above the 24th
// are dropped.
void push24(bVect& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    bytes.push_back(static_cast<unsigned char>((value >> 16) & 0xFF));
}

} // namespace

void DwlOrb::dwlKernel() {
    const std::uint32_t size = static_cast<std::uint32_t>(kernelImage.size());
    std::uint16_t address = static_cast<std::uint16_t>(param("InitRam").toInt() & 0xFFFF);
    // The boot ROM's address and length fields are 16 bits: a kernel that would
    // wrap around the address space is refused before anything is sent.
    if (address + std::uint64_t{size} > bootRomAddressSpace)
        DWL_DEVICE_ERROR(kernelFunction, STR_MSG_MAX_FILE_SIZE_EXCEEDED);
    setBaud(param("BIROMRate").toInt());
    std::uint32_t blockLength = std::min(size, maxRamBlock);
    std::uint32_t remaining = size;
    std::uint32_t position = 0;
    dwlPhaseText = STR_MSG_DONLOADING_KERNEL;
    bVect reply;
    while (remaining > 0) {
        abortIfRequested();
        // The 0x18 exchange is repeated before each block; the block is sent only once 0x11 has
        // come back.
        if (transact(bVect{0x18}, reply, 1000, false, 0x11, 0xFF, 1) != 1)
            DWL_DEVICE_ERROR(kernelFunction, STR_MSG_NO_BIROM_RESPONSE);
        blockLength = std::min(blockLength, remaining);
        const bVect frame = ramBlockFrame(address, kernelImage, position, static_cast<std::uint16_t>(blockLength));
        if (transact(frame, reply, 10000, false, 0x01, 0xFF, 1) != 1)
            DWL_DEVICE_ERROR(kernelFunction, STR_MSG_BIROM_DOWNLOAD_ERROR);
        position += blockLength;
        remaining -= blockLength;
        // A kernel ending exactly at 0x10000 wraps this to 0, which does no harm: nothing remains,
        // so the value is not used again.
        address = static_cast<std::uint16_t>(address + blockLength);
        publishProgress(position, progressDivisor);
    }
    dwlPhaseText = STR_MSG_JUMP_TO_RUN;
    transact(bVect{0x40, 0x00, 0x00, 0x00, 0x00}, reply, 1000, false, 0xFF, 0xFF, 1);
}

// Works through the image in order, filling the configured blocks one after another, so the order
// of the From/Length pairs decides where each byte lands. Gaps between blocks take no image bytes.
void DwlOrb::dwlProg() {
    const std::uint32_t base = static_cast<std::uint32_t>(param("FlashBaseAddr").toInt());
    const int blockCount = param("FlashBlocks").toInt();
    std::vector<FlashBlock> blocks;
    std::uint64_t capacity = 0;
    for (int i = 0; i < blockCount; ++i) {
        const KELMO::Str suffix(i);
        FlashBlock block{static_cast<std::uint32_t>(param(("From" + suffix).c_str()).toInt()),
                         static_cast<std::uint32_t>(param(("Length" + suffix).c_str()).toInt())};
        capacity += block.length;
        blocks.push_back(block);
    }
    // Bytes beyond the blocks would be dropped: refuse such an image before
    // anything is written, unless they are erased flash (0xFF) anyway.
    if (programImage.size() > capacity &&
        std::any_of(programImage.begin() + static_cast<std::ptrdiff_t>(capacity), programImage.end(),
                    [](unsigned char b) { return b != 0xFF; }))
        DWL_DEVICE_ERROR(progFunction, STR_MSG_MAX_FILE_SIZE_EXCEEDED);
    // The commands carry 24 address bits: a block the image reaches must lie below
    // that, or its bytes would be written elsewhere, or (past 32 bits) not at all.
    std::uint64_t reached = 0; // image bytes laid into the blocks before this one
    // Blocks the image does not reach go unchecked. With three blocks of 0x8000 and an image of
    // 0x9000 bytes, the first two are checked in full length and the third is not.
    for (const FlashBlock& block : blocks) {
        if (reached >= programImage.size()) break;
        requireCommandAddresses(std::uint64_t{base} + block.from, block.length, progFunction);
        reached += block.length;
    }

    engineSleep(50);
    setBaud(param("KernelRate").toInt());
    dwlPhaseText = STR_MSG_STARTING_PROGRAM_DOWNLOAD;

    const int generalTimeout = param("GeneralTimeOut").toInt();
    bVect info{0xFE};
    const bVect payload = sendCmd(info, 4, generalTimeout, 0);
    const std::uint8_t frameSize = payload.empty() ? 0 : payload[0];
    // A frame size of 12 or less leaves no room for data (or wraps the limit).
    if (frameSize <= 12) DWL_RUNTIME_ERROR(progFunction, STR_MSG_BAD_KERNEL_RESPONSE + " 3!");
    blockSize = frameSize;
    // A frame size of 64 leaves 52 data bytes per write. The largest, 255, leaves 243, so the
    // length always fits the single length byte of the write command.
    const std::uint32_t chunkLimit = static_cast<std::uint8_t>(frameSize - 12);

    const bool eraseChip = readFlag(param("UseEraseChip"));
    const int eraseTimeout = param("EraseChipTimeout").toInt();
    if (eraseChip) {
        dwlPhaseText = STR_MSG_ERASING + "...";
        DWL_LOG(progFunction, KELMO::Str("Try erasing chip with timeout of: ") + eraseTimeout);
        bVect erase{0xEF};
        push24(erase, base);
        // An empty answer counts as a failure just like a nonzero status, and must be tested first
        // because status[0] would not exist.
        const bVect status = sendCmd(erase, 5, eraseTimeout, 1);
        if (status.empty() || status[0] != 0) DWL_DEVICE_ERROR(progFunction, STR_MSG_CANNOT_ERASE_CHIP);
    } else {
        DWL_LOG(progFunction, "Not try erasing chip!");
    }

    const bool fullDownload = readFlag(param("FullDownload"));
    std::uint32_t remaining = static_cast<std::uint32_t>(programImage.size());
    std::uint32_t position = 0;
    unsigned chunk = 0;
    std::size_t current = 0;
    bool haveBlock = false;
    std::uint32_t address = 0;
    auto blockEnd = [&] { return base + blocks[current].from + blocks[current].length; };
    while (remaining > 0) {
        abortIfRequested();
        ++chunk;
        dwlPhaseText = STR_MSG_WRITING_BLOCK + " " + chunk;
        // haveBlock is tested first so that blockEnd, which indexes blocks, is not called before a
        // block has been chosen; the list may be empty.
        if (!haveBlock || address >= blockEnd()) {
            const std::size_t next = haveBlock ? current + 1 : 0;
            // Running out of blocks ends the loop quietly: the capacity check above left nothing
            // but 0xFF bytes beyond this point.
            if (next >= blocks.size()) break;
            current = next;
            haveBlock = true;
            address = base + blocks[current].from;
        }
        // The third limit keeps a write from crossing the block's end. With 20 bytes left in the
        // block and a limit of 52, 20 are sent and the next pass starts at the following block.
        const std::uint32_t length = std::min({remaining, chunkLimit, blockEnd() - address});
        const auto first = programImage.begin() + position;
        // A chunk holding nothing but 0xFF matches erased flash and needs no write; FullDownload
        // sends it all the same.
        if (fullDownload || std::any_of(first, first + length, [](unsigned char b) { return b != 0xFF; })) {
            bVect write{0xED};
            push24(write, address);
            write.push_back(static_cast<unsigned char>(length));
            write.push_back(0x00);
            write.insert(write.end(), first, first + length);
            const bVect status = sendCmd(write, 4, generalTimeout, 0);
            if (status.empty() || status[0] != 0) DWL_DEVICE_ERROR(progFunction, STR_MSG_CANNOT_PROGRAM_CHIP);
        }
        // Skipped chunks advance the counters too, which keeps image position and flash address in
        // step.
        position += length;
        remaining -= length;
        address += length;
        publishProgress(std::uint64_t{kernelImage.size()} + position, progressDivisor);
    }
    dwlPhaseText = STR_MSG_END_DOWNLOAD;
}

} // namespace KELMO::CTRLORB
