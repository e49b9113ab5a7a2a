/*
 * Routes received bytes to the boot ROM or the kernel by clock time and baud rate, and drops a
 * partial frame when the rate is wrong.
 */
#include "Mode1Responder.h"

namespace sim {

void Mode1Responder::setSetup(const Mode1Setup& newSetup) {
    config = newSetup;
    memory = NorFlash(config.ranges, config.flashFill);
    restart();
}

void Mode1Responder::restart() {
    // The flash is left alone, so its content survives a restart.
    rom.restart();
    kernel.stop();
}

std::vector<Answer> Mode1Responder::receive(const Bytes& bytes, std::int64_t timeMs, int baud, FaultBook& faults) {
    const auto& jump = rom.jump();
    // Until takeoverMs, bytes still go to the boot ROM.
    if (jump && timeMs >= jump->takeoverMs) {
        if (baud == config.kernelRate) return kernel.receive(bytes, timeMs, faults, config, memory);
        kernel.discardPartial();
        return {};
    }
    if (baud != config.bootRate) {
        rom.discardPartial();
        return {};
    }
    auto answers = rom.receive(bytes, timeMs, faults);
    if (rom.jump() && !kernel.running()) kernel.start(rom.jump()->readyMs);
    return answers;
}

} // namespace sim
