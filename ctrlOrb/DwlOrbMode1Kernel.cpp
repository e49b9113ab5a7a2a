/*
 * Brings a kernel into the controller's RAM through its boot ROM and starts it. dwlKernelMode1
 * goes through fixed steps: connect, calibrate off, flash security check, block download, jump. A
 * step begins only after the one before was answered, and a failure ends the run with that step's
 * own error. The frame builders add the checksums, while the sending and repeating is left to
 * transact and transactRetry. Once the jump is acknowledged, leftover answers are cleared so that
 * the next exchange starts on an empty line.
 */
#include "DwlOrb.h"

#include "EngineLog.h"
#include "EngineTexts.h"
#include "KernelFraming.h"
#include "texts/Commonlangstr.h"

#include "platform/Clock.h"

#include <algorithm>

namespace KELMO::CTRLORB {

namespace {

const char* const kernelFunction = "DwlOrb::dwlKernelMode1";

constexpr std::uint32_t maxKernelFrame = 256;
constexpr std::uint32_t ramAddressSpace = 0x10000;
constexpr std::uint8_t connectedByte = 'F';
constexpr std::uint8_t ackByte = 'i';

// Appends a checksum over the bytes from coveredFrom to the end; earlier bytes are sent but not
// counted. The frame must be longer than coveredFrom for the sum to cover anything.
bVect withChecksum(bVect frame, std::size_t coveredFrom) {
    frame.push_back(checksum8(bVect(frame.begin() + static_cast<std::ptrdiff_t>(coveredFrom), frame.end())));
    return frame;
}

// Carries two checksums: one closes the five header bytes, the other covers everything before it,
// header checksum included. That makes length + 7 bytes in all. The address goes low byte first,
// and length must be 1 to 256 to be expressed in its byte.
bVect kernelBlockFrame(std::uint16_t address, const bVect& image, std::size_t first, std::uint32_t length) {
    bVect frame;
    frame.reserve(length + 7u);
    // A length byte of 0 stands for 256.
    frame.assign({0x12, static_cast<unsigned char>(address & 0xFF), static_cast<unsigned char>(address >> 8), 0x00,
                  static_cast<unsigned char>(length & 0xFF)});
    frame = withChecksum(std::move(frame), 0);
    frame.insert(frame.end(), image.begin() + static_cast<std::ptrdiff_t>(first),
                 image.begin() + static_cast<std::ptrdiff_t>(first + length));
    return withChecksum(std::move(frame), 0);
}

bVect jumpFrame(std::uint16_t address) {
    return withChecksum(
        {0x9F, static_cast<unsigned char>(address & 0xFF), static_cast<unsigned char>(address >> 8), 0x00}, 0);
}

} // namespace

void DwlOrb::dwlKernelMode1() {
    const auto size = static_cast<std::uint32_t>(kernelImage.size());
    std::uint16_t address = static_cast<std::uint16_t>(param("InitRam").toInt() & 0xFFFF);
    // The boot ROM's RAM address is 16 bits and wraps: a kernel that does not fit
    // above its start would overwrite its own beginning, so it is refused at once.
    if (address + std::uint64_t{size} > ramAddressSpace)
        DWL_DEVICE_ERROR(kernelFunction, STR_MSG_MAX_FILE_SIZE_EXCEEDED);

    setBaud(param("BIROMRate").toInt());
    pump();
    // A kernel of 600 bytes is sent as 256, 256 and 88 bytes; one shorter than 256 goes in a
    // single frame.
    const std::uint32_t firstLength = std::min(size, maxKernelFrame);
    std::uint32_t left = size;
    std::uint32_t position = 0;
    bVect reply;

    DWL_LOG(kernelFunction, "1. Connection");
    dwlPhaseText = KELMO::STR_MSG_CONNECTING;
    if (transactRetry({0x00, 0x55, 0x66, 0x77, 0x88}, reply, 500, 20, connectedByte) != 1) {
        dwlDetailText =
            STR_MSG_COMMUNICATION_NOT_ESTABILISHED + ": " + STR_MSG_CHECK_COMMUNICATION_CABLE_AND_PRESS_DOWNLOAD_AGAIN;
        DWL_DEVICE_ERROR(kernelFunction, STR_MSG_CONNECTION_ERROR);
    }
    pump();

    DWL_LOG(kernelFunction, "2. Calibrate off");
    dwlPhaseText = STR_MSG_SETTING_CALIBRATE_OFF;
    // The checksum starts at index 2, so it covers 0x87 and 0x00 but not the two leading bytes.
    if (transactRetry(withChecksum({0x00, 0x55, 0x87, 0x00}, 2), reply, 300, 30, ackByte) != 1) {
        dwlDetailText = STR_MSG_CHECK_COMMUNICATION_CABLE_AND_PRESS_DOWNLOAD_AGAIN;
        DWL_DEVICE_ERROR(kernelFunction, STR_MSG_CALIBRATE_OFF_ERROR);
    }
    pump();

    DWL_LOG(kernelFunction, "3. Check Flash Security");
    dwlPhaseText = STR_MSG_CHECKING_FLASH_SECURITY;
    if (transactRetry(withChecksum({0x90, 0x00, 0x00, 0xFF, 0x01}, 0), reply, 500, 20, ackByte) != 1) {
        dwlDetailText = STR_MSG_CHECK_COMMUNICATION_CABLE_AND_PRESS_DOWNLOAD_AGAIN;
        DWL_DEVICE_ERROR(kernelFunction, STR_MSG_CHECK_FLASH_SECURITY_ERROR);
    }
    pump();

    DWL_LOG(kernelFunction, "4. Download kernel");
    dwlPhaseText = STR_MSG_DONLOADING_KERNEL;
    while (left > 0) {
        abortIfRequested();
        const std::uint32_t n = std::min(firstLength, left);
        // A silent boot ROM makes every retry wait out its time-out: a stop asked for
        // meanwhile ends the run at the next retry, not after all of them.
        if (transactRetry(kernelBlockFrame(address, kernelImage, position, n), reply, 500, 20, ackByte,
                          [this] { abortIfRequested(); }) == 0)
            DWL_DEVICE_ERROR(kernelFunction, STR_MSG_DOWNLOAD_KERNEL_ERROR);
        // Position and address move on only after the block got through, so a retry sends the same
        // bytes to the same RAM address.
        position += n;
        left -= n;
        address = static_cast<std::uint16_t>(address + n);
        publishProgress(position, progressDivisor);
    }

    pump();
    DWL_LOG(kernelFunction, "5. Jamp to run");
    dwlPhaseText = STR_MSG_JUMP_TO_RUN;
    // The running address now points past the kernel, so the entry point is read again from
    // InitRam.
    const auto start = static_cast<std::uint16_t>(param("InitRam").toInt() & 0xFFFF);
    const std::int64_t jumpStartMs = platform::clock().nowMs();
    if (transact(jumpFrame(start), reply, 5000, true, ackByte, 0xFF, 1) != 1)
        DWL_DEVICE_ERROR(kernelFunction, STR_MSG_JUMP_TO_RUN_ERROR);
    // The jump may have been sent more than once; a late acknowledgement must not be taken for an
    // answer from the started kernel.
    settleAfterResend(jumpStartMs);
}

} // namespace KELMO::CTRLORB
