#include "DwlOrb.h"

#include "EngineLog.h"
#include "EngineTexts.h"
#include "KernelFraming.h"
#include "Mode1BlockPlan.h"
#include "texts/Commonlangstr.h"

#include "platform/Clock.h"

#include <algorithm>
#include <limits>

namespace KELMO::CTRLORB {

namespace {

const char* const readFunction = "DwlOrb::readFlashMode1";
const char* const checkFunction = "DwlOrb::checkFlashWithProgDwl_Mode1";
const char* const uploadFunction = "DwlOrb::dwlProgExtractFromController";

constexpr std::uint8_t kernelOk = '1';
constexpr std::size_t replyBytes = Mode1BlockPlan::blockBytes + 2; // the block and its CRC
// At most this many bytes after the CRC are looked at per poll cycle; the rest
// wait in the buffer for the next cycle, so the closing "1" is always examined.
constexpr int examinedPerCycle = 10;
constexpr int pollMs = 10;

// Collects one read reply: any bytes, the start "1", the 512 flash bytes and
// their CRC, any bytes, the closing "1". Empty when it is not complete within timeoutMs.
bVect receiveReadReply(DwlLink& link, int timeoutMs) {
    bool started = false;
    bool complete = false;
    bVect received;
    received.reserve(replyBytes);
    platform::Clock& clock = platform::clock();
    const std::int64_t start = clock.nowMs();
    std::int64_t now = start;
    while (!complete && now - start < timeoutMs && !link.portLost()) {
        int examined = 0;
        const auto take = [&] {
            if (complete || examined >= examinedPerCycle) return complete;
            takeRxWhile(link, [&](unsigned char b) {
                if (!started) {
                    started = b == kernelOk;
                } else if (received.size() < replyBytes) {
                    received.push_back(b);
                } else {
                    ++examined;
                    complete = b == kernelOk;
                }
                return !complete && examined < examinedPerCycle;
            });
            return complete;
        };
        // Bytes are looked at as they arrive, within the cycle's limit and while the time-out runs.
        if (!take())
            link.pumpUntil(clock.nowMs() + pollMs, [&] { return clock.nowMs() - start < timeoutMs && take(); });
        now = clock.nowMs();
    }
    if (!complete) received.clear();
    return received;
}

} // namespace

bVect DwlOrb::readFlashMode1(std::uint32_t readLength) {
    constexpr std::uint32_t block = Mode1BlockPlan::blockBytes;
    blockSize = block;
    const std::size_t blocksWanted =
        readLength == 0 ? std::numeric_limits<std::size_t>::max() : (std::size_t{readLength} + block - 1) / block;
    const std::vector<std::uint32_t> plan = Mode1BlockPlan::first(params, blocksWanted);
    // Before anything is read: a block beyond the address bytes would be read at the truncated address.
    for (const std::uint32_t address : plan) requireCommandAddresses(address, block, readFunction);
    const std::uint64_t planBytes = std::uint64_t{plan.size()} * block;
    const std::uint64_t size = readLength == 0 ? planBytes : std::min<std::uint64_t>(readLength, planBytes);
    progressDivisor = static_cast<std::uint32_t>(std::max<std::uint64_t>(size / 1000, 1));
    DWL_LOG(readFunction, KELMO::Str("START READING FLASH (size:") + static_cast<int>(size) + ")");
    const int timeoutMs = param("GeneralTimeOut").toInt();
    dwlProgress.store(0);

    bVect result;
    unsigned blockNumber = 0;
    for (const std::uint32_t address : plan) {
        // Between blocks, as every transfer does: a stopped read-back ends within one block.
        abortIfRequested();
        ++blockNumber;
        publishProgress(std::uint64_t{block} * blockNumber, progressDivisor);
        dwlPhaseText = STR_MSG_READING_BLOCK + " " + blockNumber;
        // A byte left over from an earlier answer must not pass for this one's start.
        flushRx();
        sendRaw({0x28, static_cast<unsigned char>(address & 0xFF), static_cast<unsigned char>((address >> 8) & 0xFF),
                 static_cast<unsigned char>((address >> 16) & 0xFF)});
        const bVect reply = receiveReadReply(*this, timeoutMs);
        if (reply.empty()) DWL_DEVICE_ERROR(readFunction, STR_MSG_READ_BLOCK_ERROR + "!");
        const bVect data(reply.begin(), reply.begin() + block);
        const std::uint16_t crc = crc16Xmodem(data);
        if (reply[block] != (crc >> 8) || reply[block + 1] != (crc & 0xFF))
            DWL_DEVICE_ERROR(readFunction, STR_MSG_READ_BLOCK_ERROR + ": " + KELMO::STR_MSG_CRC_ERROR + "!");
        result.insert(result.end(), data.begin(), data.end());
    }
    // A request during the last block: the read-back was not used yet, so it is still honoured.
    abortIfRequested();
    DWL_LOG(readFunction, KELMO::Str("End read: Tot Block=") + static_cast<int>(blockNumber) +
                              "; Tot bytes=" + static_cast<unsigned>(result.size()));
    return result;
}

void DwlOrb::checkFlashWithProgDwl_Mode1() {
    dwlPhaseText = STR_MSG_STARTING_CHECK;
    const std::size_t size = programImage.size();
    // The image's blocks as written: the image, then the last block's 0xFF padding.
    const std::size_t padded = (size + Mode1BlockPlan::blockBytes - 1) / Mode1BlockPlan::blockBytes *
                               Mode1BlockPlan::blockBytes;
    const bVect flash = size == 0 ? bVect{} : readFlashMode1(static_cast<std::uint32_t>(size));
    if (flash.size() < padded) {
        DWL_LOG(checkFunction, STR_MSG_SIZE_ERROR + ": flashToRead.size=" + static_cast<unsigned>(flash.size()) +
                                   "; prog.size=" + static_cast<unsigned>(size) + ";");
        DWL_DEVICE_ERROR(checkFunction, STR_MSG_SIZE_ERROR + "!");
    }
    for (std::size_t i = 0; i < padded; ++i) {
        const KELMO::Str offset(static_cast<unsigned>(i));
        dwlPhaseText = STR_MSG_CHECKING_BYTE + " " + offset;
        const unsigned char expected = i < size ? programImage[i] : 0xFF;
        if (flash[i] != expected) {
            dwlPhaseText = STR_MSG_CHECK_FAILED_ON_BYTE + " " + offset;
            DWL_DEVICE_ERROR(checkFunction, STR_MSG_PROGRAM_AND_FLASH_ARE_DIFFERENT);
        }
    }
    dwlPhaseText = STR_MSG_CHECK_SUCCESSFULLY;
    dwlPhaseText = STR_MSG_DOWNLOAD_SUCCESSFULLY;
}

bVect DwlOrb::extractMode1() {
    setBaud(param("KernelRate").toInt());
    bVect reply;
    const std::int64_t handshakeStartMs = platform::clock().nowMs();
    if (transact({0xE8}, reply, 5000, true, kernelOk, 0xFF, 1) != 1)
        DWL_DEVICE_ERROR(uploadFunction, KELMO::Str("Download program handshake error!"));
    settleAfterResend(handshakeStartMs);
    bVect data = readFlashMode1(0);
    // Ranges that hold no block leave nothing to upload: that is no upload at all.
    if (data.empty()) DWL_DEVICE_ERROR(uploadFunction, STR_MSG_UPLOADING_ERROR + ": " + STR_MSG_SIZE_ERROR);
    return data;
}

} // namespace KELMO::CTRLORB
