// The list of COM ports the user chooses from.
#include "wndFendra.h"

#include "SystemSerialPorts.h"

#include "app/QtText.h"

#include "foundation/TraceLog.h"

#include <QComboBox>

namespace {

// Gives COM1 to COM30 when the system's list yields no port to offer.
constexpr int fallbackPortCount = 30;

// Changes ASCII letters only, so other bytes pass through untouched, whatever the locale.
KELMO::Str upperCase(KELMO::Str text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The text a listed port shows: upper case, without the blanks around it.
KELMO::Str portText(const SystemSerialPort& listed) {
    return upperCase(listed.port).trim();
}

// A port the window offers: "COM" and a number of at most two digits.
bool offeredPort(const KELMO::Str& text) {
    // "COM12" has five characters and passes; "COM123" has six and is left out.
    return text.compare(0, 3, "COM") == 0 && text.size() <= 5;
}

} // namespace

void TfrmFendra::loadSystemCOMlist(QStringList& items) {
    KELMO_LOG("Loading COM list");
    // Stays true if the enumeration throws, so an exception leads to the fallback just as an empty
    // list does.
    bool useFallback = true;
    try {
        items.clear();
        KELMO_LOG("Get COM list from the serial devices");
        for (const SystemSerialPort& listed : systemSerialPorts()) {
            const KELMO::Str text = portText(listed);
            KELMO_LOG((KELMO::Str(listed.device) + " = " + text).c_str());
            if (offeredPort(text)) items << toQ(text);
        }
        useFallback = items.isEmpty();
    } catch (...) {
    }
    if (!useFallback) return;
    // An exception midway may have left some ports in the list; without this they would appear
    // twice.
    items.clear();
    for (int number = 1; number <= fallbackPortCount; ++number)
        items << QStringLiteral("COM%1").arg(number);
}

void TfrmFendra::btnRefreshCOMlistClick(QObject*) {
    // Read before the clear, which empties the current text.
    const QString remembered = cmbSelectComPort->currentText();
    cmbSelectComPort->clear();
    QStringList ports;
    loadSystemCOMlist(ports);
    cmbSelectComPort->addItems(ports);
    const int kept =
        cmbSelectComPort->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A port that is gone gives way to the first one listed, or to no selection when the list is
    // empty.
    cmbSelectComPort->setCurrentIndex(kept >= 0 ? kept : (ports.isEmpty() ? -1 : 0));
}

// Asks the system afresh and knows no fallback: a COM7 that the window offers only from the
// fallback list gives false here, as does a failed enumeration.
bool TfrmFendra::comPortExists(int number) {
    const KELMO::Str name = "COM" + KELMO::Str(number);
    try {
        for (const SystemSerialPort& listed : systemSerialPorts()) {
            const KELMO::Str text = portText(listed);
            if (offeredPort(text) && text == name) return true;
        }
    } catch (...) {
    }
    return false;
}
