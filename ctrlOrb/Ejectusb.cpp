/*
 * Lists the machine's drives as display lines and lifts the removal lock of one of them. For a
 * listing, each platform record is filtered by type, copied into a fresh TDrive and joined into
 * one line. The device node that opens the line is the key by which the release finds the drive
 * again, in a new enumeration.
 */
#include "Ejectusb.h"

#include "foundation/TraceLog.h"
#include "platform/DriveList.h"
#include "platform/MediumRemoval.h"
#include "platform/NumberFormat.h"

#include <charconv>

namespace KELMO::CTRLORB {

namespace {

const char* const noSize = "0 Go";

// The identification as the device reports it, printable bytes only and no blank after a blank.
KELMO::Str deviceProperties(const platform::DriveRecord& drive) {
    std::string raw;
    for (const std::string* part : {&drive.vendor, &drive.model, &drive.revision})
        if (!part->empty()) raw += (raw.empty() ? "" : " ") + *part;
    KELMO::Str text;
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        // Dropped before the blank test, so two blanks with only unprintable bytes between them
        // still become one.
        if (b < 0x20 || b > 0x7E) continue;
        if (c == ' ' && !text.empty() && text.back() == ' ') continue;
        text += c;
    }
    return text;
}

TDrive describeDrive(const platform::DriveRecord& drive) {
    TDrive t;
    t.Volume = drive.device;
    t.Properties = deviceProperties(drive);
    t.TailleLib = noSize;
    t.TailleTot = noSize;
    // Without a medium the label is replaced, the file system stays empty and both sizes keep the
    // zero text.
    if (!drive.medium) {
        t.VolumeName = "Lecteur Vide";
        return t;
    }
    t.VolumeName = drive.label;
    t.SystFich = drive.fileSystem;
    if (drive.hasSizes) {
        t.TailleLib = formatSize(drive.freeBytes);
        t.TailleTot = formatSize(drive.totalBytes);
    }
    return t;
}

KELMO::Str driveLine(const TDrive& t, const char* kind) {
    return t.Volume + " " + t.Properties + kind + " " + t.SystFich + " ( " + t.TailleLib + " / " + t.TailleTot +
           " ) " + t.VolumeName;
}

} // namespace

void Liste_USB(StringList& list, bool removable, bool fixed, bool cdrom) {
    for (const auto& drive : platform::listDrives()) {
        const bool hotPlug = platform::isHotPlug(drive);
        // Stays null for a drive that is not selected. Each kind text starts with a blank because
        // driveLine puts none before it.
        const char* kind = nullptr;
        switch (drive.type) {
        case platform::DriveType::Removable:
            if (removable && hotPlug) kind = " Removable device";
            break;
        case platform::DriveType::Fixed:
            if (fixed) kind = hotPlug ? " Disk Removable External" : " Hard Disk";
            break;
        case platform::DriveType::Optical:
            if (cdrom && hotPlug) kind = " Device CD-ROM / DVD-ROM";
            break;
        }
        if (kind) list.push_back(driveLine(describeDrive(drive), kind).toUnicodeString());
    }
}

bool PhysicalRemovalVolume(const KELMO::Str& volume) {
    for (const auto& drive : platform::listDrives()) {
        // The node must match exactly, and the first match decides the result.
        if (drive.device != volume) continue;
        // A USB disk the system counts as fixed is not released, as on the drives it was made for.
        if (drive.type == platform::DriveType::Fixed) return false;
        std::string reason;
        if (platform::allowMediumRemoval(drive.disk, reason)) return true;
        KELMO::log(__FILE__, "PhysicalRemovalVolume", __LINE__, reason.c_str());
        return false;
    }
    return false;
}

KELMO::Str formatSize(std::uint64_t bytes) {
    static const char* const units[] = {" octet(s)", " Ko", " Mo", " Go", " To"};
    double x = static_cast<double>(bytes);
    int unit = 0;
    // The limit is 1000 but the divisor 1024, so a value can drop below one: 1000 bytes give
    // 0.9765625 and read "0.98 Ko". The unit test stops at the last entry, so larger values just
    // grow in To.
    while (x >= 1000 && unit < 4) {
        x /= 1024;
        ++unit;
    }
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, 2);
    KELMO::Str out(text, static_cast<std::size_t>(result.ptr - text));
    // std::to_chars ignores the locale and writes a point, which is exchanged here for the user's
    // separator.
    if (const auto point = out.find('.'); point != KELMO::Str::npos) out[point] = platform::userDecimalSeparator();
    return out + units[unit];
}

} // namespace KELMO::CTRLORB
