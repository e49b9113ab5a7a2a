#pragma once

#include "BootRomMode1.h"
#include "KernelMode1.h"
#include "Mode1Setup.h"
#include "NorFlash.h"

#include <cstdint>
#include <vector>

namespace sim {

// The programming side of a mode 1 controller: the boot ROM at the boot rate
// until its jump hands over, then the kernel at the kernel rate, both on the
// NOR flash of the setup's ranges. Bytes at any other rate are lost.
class Mode1Responder {
public:
    // A fresh controller: new flash filled as the setup says, boot ROM not connected.
    void setSetup(const Mode1Setup& newSetup);
    // The controller restarted into its boot ROM.
    void restart();
    std::vector<Answer> receive(const Bytes& bytes, std::int64_t timeMs, int baud, FaultBook& faults);

    const Mode1Setup& setup() const { return config; }
    const BootRomMode1& bootRom() const { return rom; }
    bool kernelRunning() const { return kernel.running(); }
    const NorFlash& flash() const { return memory; }

private:
    Mode1Setup config;
    BootRomMode1 rom;
    KernelMode1 kernel;
    NorFlash memory;
};

} // namespace sim
