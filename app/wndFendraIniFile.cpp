// The settings file "Fendra.ini": the user's last choices, read once at start
// and written at every operation start and when the window closes.
#include "wndFendra.h"

#include "QtText.h"

#include "ctrlOrb/ClassLibrary.h"
#include "ctrlOrb/DwlTypes.h"
#include "foundation/Lzrw.h"
#include "foundation/TraceLog.h"
#include "platform/DataProtection.h"
#include "platform/IniDocument.h"
#include "platform/PlatformError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <string>

using namespace KELMO::CTRLORB;

namespace {

const std::string section = "SETTINGS";

// The ini text of the file: packed or plain, both are read; a damaged
// container is offered as it is and yields no settings.
platform::IniDocument readDocument(const KELMO::Str& path) {
    KELMO::Lzrw file;
    file.load(path);
    file.decompress();
    return platform::IniDocument(std::string(file.begin(), file.end()));
}

int selectedRow(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    return rows.isEmpty() ? -1 : list->indexOfTopLevelItem(rows.first());
}

void selectRow(QTreeWidget* list, int row) {
    list->clearSelection();
    QTreeWidgetItem* item = list->topLevelItem(row); // null outside the list
    list->setCurrentItem(item);
    if (item) item->setSelected(true);
}

// The password as it is stored: sealed, or the kept value when the edit is
// empty. Without a key the password is not stored at all, never in clear.
KELMO::Str storedPassword(const QString& edited, const KELMO::Str& kept) {
    if (edited.isEmpty()) return kept;
    try {
        return platform::protectForUser(fromQ(edited));
    } catch (const platform::PlatformError& e) {
        KELMO_LOG(("The password is not saved: " + e.message()).c_str());
        return KELMO::Str();
    }
}

} // namespace

bool TfrmFendra::loadIniFile(const KELMO::Str& path) {
    const platform::IniDocument ini = readDocument(path);
    const auto integer = [&ini](const char* key, int fallback) {
        const std::optional<std::string> value = ini.value(section, key);
        return value ? StrToIntDef(*value, fallback) : fallback;
    };
    const auto text = [&ini](const char* key, const char* fallback) {
        return toQ(ini.readString(section, key, fallback));
    };
    try {
        KELMO_LOG(("Load ini configuration " + path).c_str());
        cmbProductType->setCurrentIndex(integer("ProductType", 0));
        cmbProductTypeChange(this);

        const int action = integer("Action", 0);
        setChecked(optActionDownload, action == 0);
        setChecked(optActionDownload_WEB, action == 3);
        setChecked(optActionUpload, action == 1);
        optActionClick(this);

        setActivePage(integer("Connection", CONNECTION_LOCAL) == CONNECTION_REMOTE
                          ? tbsRemoteConnection
                          : tbsLocalConnection);
        const int port = cmbSelectComPort->findText(text("COMnum", "COM1").toUpper(),
                                                    Qt::MatchExactly | Qt::MatchCaseSensitive);
        cmbSelectComPort->setCurrentIndex(port >= 0 ? port : 0);

        const int lines = integer("UserProgramMode", PRG_MODE_AUTO);
        setChecked(optPrgModeAuto, lines == PRG_MODE_AUTO);
        setChecked(optPrgModeDTR, lines == PRG_MODE_DTR);
        setChecked(optPrgModeDTR_RTS, lines == PRG_MODE_DTR_RTS);
        setChecked(optPrgModeManual, lines == PRG_MODE_MANUAL);
        setChecked(chkFullDownload, integer("FullDownload", 0) == 1);
        setChecked(chkCheckFlashAfterDownload, integer("CheckFlashAfterDownload", 0) == 1);

        edtIPAddress->setText(text("IPAddress", "127.0.0.1"));
        edtRemotePort->setText(QString::number(integer("RemotePort", 21)));
        edtUsername->setText(text("Username", ""));
        const std::string password = ini.readString(section, "Password", "");
        keptPassword.clear();
        if (!platform::isProtectedText(password)) {
            edtPassword->setText(toQ(password)); // a value in clear is sealed by the next save
        } else if (const std::optional<std::string> clear = platform::unprotectForUser(password)) {
            edtPassword->setText(toQ(*clear));
        } else {
            edtPassword->clear();
            keptPassword = password;
        }

        setChecked(chbShowReportAfterDwl, integer("ShowDownloadReport", 0) == 1);
        setChecked(chbShowReportAfterDwl, false);
        setChecked(chkUseExistingFile, integer("UseExistingFile", 1) == 1);
        edtBinaryFile->setText(text("BinaryFileName", ""));
        selectRow(lstExistingBinaryFile, integer("BinaryFileIdx", -1));
        edtWebSiteDir->setText(text("WebSiteDir", ""));
        edtWebSiteFile->setText(text("WebSiteFile", ""));
        if (optActionDownload_WEB->isChecked()) {
            setChecked(rbDownloadAll_WEB, integer("WebSiteAll_Single", 0) == 0);
            setChecked(rbDownloadSingle_WEB, integer("WebSiteAll_Single", 0) == 1);
        }
        return true;
    } catch (...) {
        // What was applied stays.
        return false;
    }
}

bool TfrmFendra::saveIniFile(const KELMO::Str& path) {
    // The file's other sections and keys survive every save.
    platform::IniDocument ini = readDocument(path);
    const auto integer = [&ini](const char* key, int value) {
        ini.writeString(section, key, std::to_string(value));
    };
    const auto text = [&ini](const char* key, const QString& value) {
        ini.writeString(section, key, fromQ(value));
    };
    bool complete = true;
    try {
        integer("ProductType", cmbProductType->currentIndex());
        integer("Action", optActionDownload->isChecked() || optActionDownloadZAVI->isChecked() ? 0
                          : optActionDownload_WEB->isChecked()                                ? 3
                                                                                               : 1);
        integer("Connection", pgControlConnection->currentWidget() == tbsLocalConnection
                                  ? CONNECTION_LOCAL
                                  : CONNECTION_REMOTE);
        text("COMnum", cmbSelectComPort->currentText());
        integer("UserProgramMode", chosenProgramMode());
        integer("FullDownload", chkFullDownload->isChecked());
        integer("CheckFlashAfterDownload", chkCheckFlashAfterDownload->isChecked());
        text("IPAddress", edtIPAddress->text());
        integer("RemotePort", StrToIntDef(fromQ(edtRemotePort->text()), 21));
        text("Username", edtUsername->text());
        ini.writeString(section, "Password", storedPassword(edtPassword->text(), keptPassword));
        integer("ShowDownloadReport", 0);
        integer("UseExistingFile", chkUseExistingFile->isChecked());
        text("BinaryFileName", edtBinaryFile->text());
        integer("BinaryFileIdx", selectedRow(lstExistingBinaryFile));
        text("WebSiteDir", edtWebSiteDir->text());
        text("WebSiteFile", edtWebSiteFile->text());
        integer("WebSiteAll_Single", rbDownloadAll_WEB->isChecked() ? 0 : 1);
    } catch (...) {
        complete = false; // the keys written so far are saved all the same
    }
    // The whole packed file, by the rule for replaced files: one the user may not
    // write stays as it is, and the save is refused with the reason.
    const std::string content = ini.text();
    KELMO::Lzrw packed;
    packed.compressData(reinterpret_cast<const unsigned char*>(content.data()),
                        static_cast<std::uint32_t>(content.size()));
    if (KELMO::Str why; !packed.save(path, why))
        throw platform::PlatformError("Cannot create file " + path + ": " + why);
    return complete;
}

int TfrmFendra::chosenProgramMode() const {
    if (optPrgModeAuto->isChecked()) return PRG_MODE_AUTO;
    if (optPrgModeDTR->isChecked()) return PRG_MODE_DTR;
    if (optPrgModeDTR_RTS->isChecked()) return PRG_MODE_DTR_RTS;
    if (optPrgModeManual->isChecked()) return PRG_MODE_MANUAL;
    return PRG_MODE_AUTO; // none checked, after a stored value outside the four
}
