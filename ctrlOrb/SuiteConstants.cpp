/*
 * Holds the suite's fixed names and looks up the first line of a drive or port listing that
 * contains one of them.
 */
#include "SuiteConstants.h"

#include "Ejectusb.h"

namespace KELMO::CTRLORB {

const KELMO::Str SUITE_NAME{"KOR-VAL"};
const KELMO::Str SUITE_NAME_ORDANO{"Ordano"};
const KELMO::Str EXT_PXDE{".pxde"};
const KELMO::Str MAKER_DRIVE_NAME{"KOLV"};
const KELMO::Str ST_VENDOR_NAME{"STMicroelectronics"};
const KELMO::UnicodeString WEB_LOAD_PAGE{u"load_file.html"};

namespace {

int findLineWith(const StringList* list, const KELMO::Str& text) {
    if (!list) return -1;
    for (std::size_t i = 0; i < list->size(); ++i)
        if (KELMO::Str((*list)[i]).find(text) != KELMO::Str::npos) return static_cast<int>(i);
    return -1;
}

} // namespace

void listUsbDrives(StringList& list) { Liste_USB(list, true, true, true); }

int findMakerDrive(const StringList* list) { return findLineWith(list, MAKER_DRIVE_NAME); }

int findStComPort(const StringList* list) { return findLineWith(list, ST_VENDOR_NAME); }

} // namespace KELMO::CTRLORB
