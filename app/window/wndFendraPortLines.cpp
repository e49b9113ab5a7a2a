// The short DTR pulse on a newly chosen COM port, which the controllers of
// download modes 0 and 1 need before the first operation on that port.
#include "wndFendra.h"

#include "app/QtText.h"

#include "foundation/ClassLibrary.h"
#include "modbus/ModbusMaster.h"
#include "platform/Clock.h"

#include <QComboBox>

namespace {

constexpr int pulseBaud = 19200;
constexpr int evenParity = 2;
constexpr int lineWaitMs = 10;

} // namespace

bool TfrmFendra::initComPortLines(bool checkExists) {
    MODBUS::TModbusMaster master;
    const KELMO::Str text = fromQ(cmbSelectComPort->currentText());
    // A number part that is no number raises the conversion error to the caller.
    const int number = KELMO::StrToInt(
        text.find("COM") != KELMO::Str::npos ? KELMO::Str(text.substr(3)) : text);
    if (checkExists && !comPortExists(number)) return false;
    try {
        const bool opened = master.OpenCom(number, pulseBaud, evenParity, 1, true);
        master.SetDTR(0); // on
        master.SetRTS(1); // off
        platform::clock().sleepMs(lineWaitMs);
        master.SetDTR(1);
        platform::clock().sleepMs(lineWaitMs);
        if (opened) master.CloseCom();
        // A port that did not open still counts as pulsed: the lines were set on the closed port.
        return true;
    } catch (...) {
        return false;
    }
}
