// The two values of the user's program settings: the language of the user
// interface and the service level. Read only, never written.
#include "wndFendra.h"

#include "wndFendraTexts.h"

#include "app/QtText.h"

#include "foundation/Language.h"
#include "foundation/TraceLog.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cstdint>

namespace {

// The user's program settings are one file, $XDG_CONFIG_HOME/TOLVEK/Fendra.ini
// (else ~/.config/TOLVEK/Fendra.ini), and only that file is read: Qt's settings of
// an organisation would also open the organisation's file and the system's copies
// in every XDG_CONFIG_DIRS folder, any of which could hold the start on a FIFO.
QString userSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
           toQ(OEM_NAME) + "/Fendra.ini";
}

// The file is read only when it is a regular file, by the rule for read files:
// anything else in its place leaves every value unset. The trace log says so once.
bool readableByTheRule(const QString& file) {
    static bool told = false;
    const std::string path = QFile::encodeName(file).toStdString();
    const std::error_code error = platform::whyNotReadable(path);
    if (error.category() == platform::notRegularFileCategory() && !told) {
        KELMO_LOG((path + " is not read: " + error.message()).c_str());
        told = true;
    }
    return !error;
}

// The values live in the user's settings of OEM_NAME / "Fendra": "Settings/Language"
// and "operation". Opened afresh on every read.
QVariant userValue(const QString& key) {
    const QString file = userSettingsFile();
    if (!readableByTheRule(file)) return {};
    const QSettings settings(file, QSettings::IniFormat);
    return settings.value(key);
}

// The service level: a whole number from 0 to 0xFFFFFFFF; anything else is level 0.
std::uint64_t serviceLevel() {
    try {
        const QVariant value = userValue(QStringLiteral("operation"));
        if (value.typeId() != QMetaType::QString) return 0;
        const QString text = value.toString();
        if (text.isEmpty() || text.size() > 10) return 0;
        std::uint64_t level = 0;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9') return 0;
            level = level * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
        }
        return level <= 0xFFFFFFFFu ? level : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace

KELMO::Str readLanguageSetting() {
    try {
        const QVariant value = userValue(QStringLiteral("Settings/Language"));
        if (value.typeId() == QMetaType::QString) {
            const KELMO::Str code = fromQ(value.toString());
            for (const KELMO::Str* known :
                 {&KELMO::LANG_ENG, &KELMO::LANG_ITA, &KELMO::LANG_GER, &KELMO::LANG_FRE,
                  &KELMO::LANG_SPA, &KELMO::LANG_POR, &KELMO::LANG_RUS})
                if (code == *known) return code;
        }
    } catch (...) {
    }
    return KELMO::LANG_ENG;
}

bool TfrmFendra::isServiceLevel1() {
    return serviceLevel() >= 1;
}

bool TfrmFendra::isServiceLevel2() {
    return serviceLevel() >= 2;
}
