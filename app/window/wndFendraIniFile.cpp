// The settings file "Fendra.ini": the user's last choices, read once at start
// and written at every operation start and when the window closes.
#include "wndFendra.h"

#include "app/ExceptionDisplay.h"
#include "app/QtText.h"

#include "foundation/ClassLibrary.h"
#include "foundation/FileExists.h"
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

#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

using namespace KELMO::CTRLORB;

namespace {

const std::string section = "SETTINGS";

// The ini text of the file: packed or plain, both are read; a damaged
// container is offered as it is and yields no settings, and so does no file.
// A file that is there but cannot be read (not a regular file, no right to
// read it) raises: it must never be replaced by settings that lost its own.
platform::IniDocument readDocument(const KELMO::Str& path) {
    KELMO::Lzrw file;
    if (std::error_code error;
        !file.load(path, error) && error != std::errc::no_such_file_or_directory)
        throw platform::PlatformError("Cannot read file " + path + ": " + KELMO::Str(error.message()));
    file.decompress();
    return platform::IniDocument(std::string(file.begin(), file.end()));
}

// The stored values as the keys read them: the document's, or with no document
// every key's default. An integer that is missing or no number reads as its default.
class StoredSettings {
public:
    explicit StoredSettings(const platform::IniDocument* ini) : ini(ini) {}
    int integer(const char* key, int fallback) const {
        const std::optional<std::string> value = ini ? ini->value(section, key) : std::nullopt;
        return value ? KELMO::StrToIntDef(*value, fallback) : fallback;
    }
    QString text(const char* key, const char* fallback) const {
        return toQ(ini ? ini->readString(section, key, fallback) : fallback);
    }
    std::string raw(const char* key) const { return ini ? ini->readString(section, key, "") : ""; }

private:
    const platform::IniDocument* ini;
};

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

// A value is one line of the file: a line break in it (a file name may hold
// one) would start lines of its own, keys and sections nobody chose. Such a
// value is not stored.
void writeTextValue(platform::IniDocument& ini, const char* key, const std::string& value) {
    if (value.find_first_of("\r\n") == std::string::npos) {
        ini.writeString(section, key, value);
        return;
    }
    KELMO_LOG(
        ("The setting " + KELMO::Str(key) + " holds a line break: it is saved empty").c_str());
    ini.writeString(section, key, "");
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
    platform::IniDocument ini;
    bool complete = true;
    try {
        ini = readDocument(path);
    } catch (const platform::PlatformError& e) {
        // Every choice at its default; the save of the next operation refuses it.
        KELMO_LOG((e.message() + ": the settings keep their defaults").c_str());
        complete = false;
    }
    KELMO_LOG(("Load ini configuration " + path).c_str());

    // Each key is applied on its own: one that cannot be used keeps its default
    // and the others are still applied, so the next save loses no stored choice.
    using Apply = std::function<void(const StoredSettings&)>;
    const std::pair<const char*, Apply> keys[] = {
        {"ProductType",
         [this](const StoredSettings& stored) {
             cmbProductType->setCurrentIndex(stored.integer("ProductType", 0));
             cmbProductTypeChange(this);
             getSelectedProduct(); // the handler keeps its failures to itself
         }},
        {"Action",
         [this](const StoredSettings& stored) {
             const int action = stored.integer("Action", 0);
             setChecked(optActionDownload, action == 0);
             setChecked(optActionDownload_WEB, action == 3);
             setChecked(optActionUpload, action == 1);
             optActionClick(this);
         }},
        {"Connection",
         [this](const StoredSettings& stored) {
             setActivePage(stored.integer("Connection", CONNECTION_LOCAL) == CONNECTION_REMOTE
                               ? tbsRemoteConnection
                               : tbsLocalConnection);
         }},
        {"COMnum",
         [this](const StoredSettings& stored) {
             const int port = cmbSelectComPort->findText(stored.text("COMnum", "COM1").toUpper(),
                                                         Qt::MatchExactly | Qt::MatchCaseSensitive);
             cmbSelectComPort->setCurrentIndex(port >= 0 ? port : 0);
         }},
        {"UserProgramMode",
         [this](const StoredSettings& stored) {
             const int lines = stored.integer("UserProgramMode", PRG_MODE_AUTO);
             setChecked(optPrgModeAuto, lines == PRG_MODE_AUTO);
             setChecked(optPrgModeDTR, lines == PRG_MODE_DTR);
             setChecked(optPrgModeDTR_RTS, lines == PRG_MODE_DTR_RTS);
             setChecked(optPrgModeManual, lines == PRG_MODE_MANUAL);
         }},
        {"FullDownload",
         [this](const StoredSettings& stored) {
             setChecked(chkFullDownload, stored.integer("FullDownload", 0) == 1);
         }},
        {"CheckFlashAfterDownload",
         [this](const StoredSettings& stored) {
             setChecked(chkCheckFlashAfterDownload,
                        stored.integer("CheckFlashAfterDownload", 0) == 1);
         }},
        {"IPAddress",
         [this](const StoredSettings& stored) {
             edtIPAddress->setText(stored.text("IPAddress", "127.0.0.1"));
         }},
        {"RemotePort",
         [this](const StoredSettings& stored) {
             edtRemotePort->setText(QString::number(stored.integer("RemotePort", 21)));
         }},
        {"Username",
         [this](const StoredSettings& stored) {
             edtUsername->setText(stored.text("Username", ""));
         }},
        {"Password",
         [this](const StoredSettings& stored) { applyStoredPassword(stored.raw("Password")); }},
        {"ShowDownloadReport",
         [this](const StoredSettings& stored) {
             setChecked(chbShowReportAfterDwl, stored.integer("ShowDownloadReport", 0) == 1);
             setChecked(chbShowReportAfterDwl, false);
         }},
        {"UseExistingFile",
         [this](const StoredSettings& stored) {
             setChecked(chkUseExistingFile, stored.integer("UseExistingFile", 1) == 1);
         }},
        // Paths come back as the bytes they were saved as, UTF-8 or not: the same files.
        {"BinaryFileName",
         [this](const StoredSettings& stored) {
             edtBinaryFile->setPath(stored.raw("BinaryFileName"));
         }},
        {"BinaryFileIdx",
         [this](const StoredSettings& stored) {
             selectRow(lstExistingBinaryFile, stored.integer("BinaryFileIdx", -1));
         }},
        {"WebSiteDir",
         [this](const StoredSettings& stored) {
             edtWebSiteDir->setPath(stored.raw("WebSiteDir"));
         }},
        {"WebSiteFile",
         [this](const StoredSettings& stored) {
             edtWebSiteFile->setPath(stored.raw("WebSiteFile"));
         }},
        {"WebSiteAll_Single",
         [this](const StoredSettings& stored) {
             if (!optActionDownload_WEB->isChecked()) return;
             setChecked(rbDownloadAll_WEB, stored.integer("WebSiteAll_Single", 0) == 0);
             setChecked(rbDownloadSingle_WEB, stored.integer("WebSiteAll_Single", 0) == 1);
         }},
    };

    for (const auto& [key, apply] : keys) {
        try {
            apply(StoredSettings(&ini));
        } catch (...) {
            complete = false;
            KELMO_LOG(("The setting " + KELMO::Str(key) + " cannot be used (" +
                       currentExceptionText() + "): its default is kept")
                          .c_str());
            try {
                apply(StoredSettings(nullptr));
            } catch (...) {
                KELMO_LOG(("The default of the setting " + KELMO::Str(key) +
                           " cannot be used either (" + currentExceptionText() + ")")
                              .c_str());
            }
        }
    }
    return complete;
}

void TfrmFendra::applyStoredPassword(const std::string& password) {
    keptPassword.clear();
    if (!platform::isProtectedText(password)) {
        edtPassword->setText(toQ(password)); // a value in clear is sealed by the next save
    } else if (const std::optional<std::string> clear = platform::unprotectForUser(password)) {
        edtPassword->setText(toQ(*clear));
    } else {
        edtPassword->clear();
        keptPassword = password;
    }
}

bool TfrmFendra::saveIniFile(const KELMO::Str& path) {
    // The file's other sections and keys survive every save.
    platform::IniDocument ini = readDocument(path);
    const auto integer = [&ini](const char* key, int value) {
        ini.writeString(section, key, std::to_string(value));
    };
    const auto text = [&ini](const char* key, const QString& value) {
        writeTextValue(ini, key, fromQ(value));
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
        integer("RemotePort", KELMO::StrToIntDef(fromQ(edtRemotePort->text()), 21));
        text("Username", edtUsername->text());
        writeTextValue(ini, "Password", storedPassword(edtPassword->text(), keptPassword));
        integer("ShowDownloadReport", 0);
        integer("UseExistingFile", chkUseExistingFile->isChecked());
        // A path as its bytes, not as the edit shows it.
        writeTextValue(ini, "BinaryFileName", edtBinaryFile->path());
        integer("BinaryFileIdx", selectedRow(lstExistingBinaryFile));
        writeTextValue(ini, "WebSiteDir", edtWebSiteDir->path());
        writeTextValue(ini, "WebSiteFile", edtWebSiteFile->path());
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
    // The text names what failed: the writing of a file that is there, or the
    // creation of one that is not.
    const KELMO::Str failed = KELMO::fileExists(path) ? "Cannot write file " : "Cannot create file ";
    if (KELMO::Str why; !packed.save(path, why)) throw platform::PlatformError(failed + path + ": " + why);
    return complete;
}

int TfrmFendra::chosenProgramMode() const {
    if (optPrgModeAuto->isChecked()) return PRG_MODE_AUTO;
    if (optPrgModeDTR->isChecked()) return PRG_MODE_DTR;
    if (optPrgModeDTR_RTS->isChecked()) return PRG_MODE_DTR_RTS;
    if (optPrgModeManual->isChecked()) return PRG_MODE_MANUAL;
    return PRG_MODE_AUTO; // none checked, after a stored value outside the four
}
