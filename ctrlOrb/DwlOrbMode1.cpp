/*
 * Writes the program image through a kernel already running on the controller, in fixed-size
 * blocks protected by a CRC. dwlProgMode1 checks the addresses, shakes hands, erases the flash
 * unless it is found blank, then takes one address per image block from Mode1BlockPlan and sends a
 * write command followed by the data. The order matters: a late answer to the handshake must be
 * gone before the blank check, and blocks left out as 0xFF rely on the flash being blank. The
 * helpers for progress, address checks and leftover answers also serve the other transfer code.
 */
#include "DwlOrb.h"

#include "EngineLog.h"
#include "EngineTexts.h"
#include "KernelFraming.h"
#include "Mode1BlockPlan.h"

#include "platform/Clock.h"

#include <algorithm>

namespace KELMO::CTRLORB {

namespace {

const char* const progFunction = "DwlOrb::dwlProgMode1";

constexpr std::uint8_t kernelOk = '1';
constexpr std::uint8_t notBlank = '4';
constexpr int writeAttempts = 11;

// Command code, then the address low byte first: code 0x08 with 0x123456 gives 08 56 34 12. Higher
// bits are lost, hence the address checks before any sending.
bVect addressed(std::uint8_t code, std::uint32_t address) {
    return {code, static_cast<unsigned char>(address & 0xFF), static_cast<unsigned char>((address >> 8) & 0xFF),
            static_cast<unsigned char>((address >> 16) & 0xFF)};
}

} // namespace

// Progress runs from 0 to 1000; with a divisor of 50, 12000 bytes give 240. The cap is applied in
// 64 bits, before narrowing to int. The divisor must not be 0.
void DwlOrb::publishProgress(std::uint64_t bytesDone, std::uint32_t divisor) {
    dwlProgress.store(static_cast<int>(std::min<std::uint64_t>(bytesDone / divisor, 1000)));
}

void DwlOrb::requireCommandAddresses(std::uint64_t start, std::uint64_t length, const char* function) {
    if (!withinCommandAddresses(start, length)) DWL_DEVICE_ERROR(function, STR_MSG_MAX_FILE_SIZE_EXCEEDED);
}

// Waits once more as long as the exchange took, then discards what arrived: an exchange of 1200 ms
// with several sendings costs another 1200 ms. The start time must be taken just before the
// exchange.
void DwlOrb::settleAfterResend(std::int64_t exchangeStartMs) {
    // Each extra sending gets its own answer, which would reach the next exchange
    // and could pass for its reply (a "1" to a handshake read as "blank").
    if (lastSendings() <= 1) return;
    engineSleep(platform::clock().nowMs() - exchangeStartMs);
    flushRx();
}

void DwlOrb::dwlProgMode1() {
    // Every block the image reaches, skipped ones included, before anything is erased or written.
    const std::size_t reached = (programImage.size() + Mode1BlockPlan::blockBytes - 1) / Mode1BlockPlan::blockBytes;
    // The count is rounded up, so a partly filled last block is checked as a whole block, just as
    // it will be written.
    for (const std::uint32_t address : Mode1BlockPlan::first(params, reached))
        requireCommandAddresses(address, Mode1BlockPlan::blockBytes, progFunction);
    // The blank check and the erase name the flash base in the same three bytes.
    const auto base = static_cast<std::uint32_t>(param("FlashBaseAddr").toInt());
    requireCommandAddresses(base, 1, progFunction);

    engineSleep(50);
    setBaud(param("KernelRate").toInt());
    blockSize = Mode1BlockPlan::blockBytes;
    programmedBytes = 0;
    dwlPhaseText = STR_MSG_STARTING_PROGRAM_DOWNLOAD;
    bVect reply;

    const std::int64_t handshakeStartMs = platform::clock().nowMs();
    if (transact({0xE8}, reply, 5000, true, kernelOk, 0xFF, 1) != 1)
        DWL_DEVICE_ERROR(progFunction, STR_MSG_DOWNLOAD_PROGRAM_HANDSHAKE_ERROR);
    settleAfterResend(handshakeStartMs);
    engineSleep(10);

    if (param("UseEraseChip").toInt() != 0)
        DWL_LOG(progFunction, KELMO::Str("Try erasing chip with timeout of: ") + param("EraseChipTimeout").toInt());
    else
        DWL_LOG(progFunction, "Not try erasing chip!");

    DWL_LOG(progFunction, "Blank check control");
    dwlPhaseText = STR_MSG_BLANK_CHECK_CONTROL;
    // This answer decides whether the erase is sent. Anything but an accepted "1" leads to it, a
    // missing answer included.
    if (transact(addressed(0x48, base), reply, 5000, false, kernelOk, notBlank, 1) == 1) {
        dwlPhaseText = STR_MSG_BLANK_CHECK_CONTROL_OK;
        DWL_LOG(progFunction, "Skip erase, Blank check successfull");
    } else {
        DWL_LOG(progFunction, "Start erase, Blank check failed");
        dwlPhaseText = STR_MSG_BLANK_CHECK_CONTROL_FAILED;
        dwlPhaseText = STR_MSG_ERASING + "...";
        if (transact(addressed(0x38, base), reply, 30000, false, kernelOk, 0xFF, 1) != 1)
            DWL_DEVICE_ERROR(progFunction, STR_MSG_ERASE_ERROR);
        engineSleep(10);
        DWL_LOG(progFunction, "Blank check control");
        dwlPhaseText = STR_MSG_BLANK_CHECK_CONTROL;
        // After an erase the same question is final: a flash still not reported blank ends the run
        // before any block is written.
        if (transact(addressed(0x48, base), reply, 5000, false, kernelOk, notBlank, 1) != 1)
            DWL_DEVICE_ERROR(progFunction, STR_MSG_BLANK_CHECK_CONTROL_ERROR_AFTER_ERASE);
        dwlPhaseText = STR_MSG_BLANK_CHECK_CONTROL_OK_AFTER_ERASE;
        DWL_LOG(progFunction, "Blank check ok after erase");
    }

    const auto size = static_cast<std::uint32_t>(programImage.size());
    Mode1BlockPlan plan(params);
    std::uint32_t position = 0;
    std::uint32_t left = size;
    unsigned blockNumber = 0;
    const bool fullDownload = readFlag(param("FullDownload"));
    DWL_LOG(progFunction, KELMO::Str("START WRITE PROGRAM size kb ") + size / 1024);
    while (left > 0) {
        ++blockNumber;
        dwlPhaseText = STR_MSG_WRITING_BLOCK + " " + blockNumber;
        abortIfRequested();
        // An address is drawn for skipped blocks as well; otherwise later data would slide down
        // into their place.
        const auto address = plan.next();
        if (!address) {
            DWL_LOG(progFunction, "Maximum file size exceeeded!");
            DWL_DEVICE_ERROR(progFunction, STR_MSG_MAX_FILE_SIZE_EXCEEDED);
        }
        const std::uint32_t n = std::min(left, Mode1BlockPlan::blockBytes);
        const auto first = programImage.begin() + position;
        if (fullDownload || std::any_of(first, first + n, [](unsigned char b) { return b != 0xFF; })) {
            bVect frame(first, first + n);
            // The padding comes before the CRC, which therefore covers the full block.
            // checkFlashWithProgDwl_Mode1 expects the same 0xFF padding.
            frame.resize(Mode1BlockPlan::blockBytes, 0xFF);
            // Counts whole blocks sent, padding included and skipped ones left out, so with
            // 512-byte blocks a fully written 700-byte image is logged as 1024/700.
            programmedBytes += Mode1BlockPlan::blockBytes;
            const std::uint16_t crc = crc16Xmodem(frame);
            frame.push_back(static_cast<unsigned char>(crc >> 8));
            frame.push_back(static_cast<unsigned char>(crc & 0xFF));
            bool written = false;
            bool failedAtCommand = true;
            // An attempt repeats both steps, command and data, so the data always follows a
            // freshly accepted address. failedAtCommand keeps the outcome of the last attempt and
            // picks the error text; it stays true if the port is lost before the first one.
            for (int attempt = 0; attempt < writeAttempts && !written && !portLost(); ++attempt) {
                // A silent kernel makes every attempt wait out its time-out: a stop asked
                // for meanwhile ends the run at the next attempt, not after all of them.
                if (attempt > 0) abortIfRequested();
                failedAtCommand = transact(addressed(0x08, *address), reply, 1500, false, kernelOk, 0xFF, 1) != 1;
                if (!failedAtCommand) written = transact(frame, reply, 500, false, kernelOk, 0xFF, 1) == 1;
            }
            if (!written)
                DWL_DEVICE_ERROR(progFunction, failedAtCommand ? STR_MSG_WRITE_CMD_ERROR : STR_MSG_WRITE_BLOCK_ERROR);
        }
        position += n;
        left -= n;
        publishProgress(std::uint64_t{kernelImage.size()} + position, progressDivisor);
    }
    dwlPhaseText = STR_MSG_END_DOWNLOAD;
    DWL_LOG(progFunction, KELMO::Str("End downlaod, written ") + programmedBytes + "/" + size);
}

} // namespace KELMO::CTRLORB
