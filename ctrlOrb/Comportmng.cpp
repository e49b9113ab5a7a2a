#include "Comportmng.h"

#include "DwlLink.h"
#include "Ejectusb.h"

#include "foundation/MessageBoxes.h"
#include "platform/PlatformError.h"
#include "platform/SerialDevices.h"

namespace KELMO::CTRLORB {

namespace {

constexpr int searchPasses = 40;
constexpr int passMs = 50;
constexpr int lastRetry = 3;

StringList driveList() {
    StringList drives;
    Liste_USB(drives, true, true, true);
    return drives;
}

// "COM12" out of "STMicroelectronics Virtual COM Port (COM12)": at most 10
// characters after the "(", cut at the first ")"; a line that begins with the
// "(COM" names no port.
KELMO::Str portNameOf(const KELMO::Str& line) {
    const auto at = line.find("(COM");
    if (at == KELMO::Str::npos || at < 1) return {};
    const KELMO::Str name = line.substr(at + 1, 10);
    return name.substr(0, name.find(')'));
}

KELMO::Str recover(bool releaseAllowed, int retry) {
    StringList drives = driveList();
    const int drive = findMakerDrive(&drives);
    if (drive >= 0) {
        if (!releaseAllowed) return {};
        const KELMO::Str line(drives[static_cast<std::size_t>(drive)]);
        PhysicalRemovalVolume(line.substr(0, line.find(' ')));
        for (int pass = 0; pass < searchPasses && findMakerDrive(&drives) >= 0; ++pass) {
            drives = driveList();
            if (findMakerDrive(&drives) >= 0) engineSleep(passMs);
        }
        // Whatever the wait ended with: a drive still there is not released twice.
        return recoverComPort(false, retry);
    }
    StringList ports;
    getCOMPortDetailedList(&ports);
    int port = findStComPort(&ports);
    for (int pass = 0; port < 0 && pass < searchPasses; ++pass) {
        getCOMPortDetailedList(&ports);
        port = findStComPort(&ports);
        if (port < 0) engineSleep(passMs);
    }
    if (port >= 0) return portNameOf(KELMO::Str(ports[static_cast<std::size_t>(port)]));
    if (retry < lastRetry) return recoverComPort(releaseAllowed, retry + 1);
    return {};
}

} // namespace

KELMO::Str recoverComPort(bool releaseAllowed, int retry) {
    try {
        return recover(releaseAllowed, retry);
    } catch (...) {
        // The recovery raises nothing: without a port the opening reports the failure.
        return {};
    }
}

void getCOMPortDetailedList(StringList* list) {
    if (!list) return;
    list->clear();
    try {
        for (const auto& device : platform::listSerialDevices()) {
            const KELMO::Str name = platform::describe(device);
            if (name.find("(COM") != KELMO::Str::npos) list->push_back(name.toUnicodeString());
        }
    } catch (const platform::PlatformError& e) {
        showError((KELMO::Str("Error ") + KELMO::Str(e.message())).toUnicodeString());
    }
}

void getCOMPortSimpleList(StringList* list) {
    if (!list) return;
    try {
        const auto devices = platform::listSerialDevices();
        list->clear();
        for (const auto& device : devices) {
            const KELMO::Str name = KELMO::Str(device.name).trim();
            if (name.rfind("COM", 0) == 0 && name.size() <= 5) list->push_back(name.toUnicodeString());
        }
    } catch (...) {
        // The list stays as it was.
    }
}

} // namespace KELMO::CTRLORB
