// The command-line run: the check of the arguments that selects its operation,
// and the outcome it shows or writes at its end.
#include "wndFendra.h"

#include "Controls.h"
#include "FileNames.h"
#include "wndCustomMessage.h"
#include "wndFendraTexts.h"

#include "app/ProgramArguments.h"
#include "app/QtText.h"

#include "ctrlOrb/DwlStatus.h"
#include "ctrlOrb/DwlTypes.h"
#include "ctrlOrb/UploadFile.h"
#include "foundation/FileExists.h"
#include "foundation/TraceLog.h"
#include "texts/Commonlangstr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>

#include <filesystem>
#include <system_error>

using namespace KELMO::CTRLORB;

namespace {

const KELMO::Str resultCaption = "Programming Result";

// The engine's own flag, not an "OK" looked for in a text that may be translated
// or be a failure's ("Flash OK").
bool runSucceeded(int endState) {
    return endState == DwlState::Finished && dwlSucceeded.load();
}

} // namespace

bool TfrmFendra::parseCommandLine() {
    commandLineRefusal.clear();
    if (ParamCount() < 4) return false;
    // Each refusal keeps the text the window shows for it, else one naming what was not found.
    const auto refuse = [this](const KELMO::Str& why) {
        commandLineRefusal = why;
        return false;
    };
    const QString product = toQ(ParamStr(1)).toUpper();
    QString port = toQ(ParamStr(2)).toUpper();
    if (!port.contains(QStringLiteral("COM"))) port.prepend(QStringLiteral("COM"));
    const KELMO::Str file = ParamStr(3);
    const KELMO::Str action = ParamStr(4).toLower();

    // The product first: choosing the action asks for the selected product, and
    // the saved settings may hold none. The list's own comparison ignores case.
    const int item = cmbProductType->findText(product, Qt::MatchFixedString);
    if (item < 0) return refuse("Unknown product: " + ParamStr(1));
    {
        // The class library's selection by code runs no change handler.
        const QSignalBlocker quiet(cmbProductType);
        cmbProductType->setCurrentIndex(item);
    }

    setChecked(optActionDownload, false);
    setChecked(optActionUpload, false);
    setChecked(optActionDownloadZAVI, false);
    if (action == "-u") {
        setChecked(optActionUpload, true);
    } else if (action == "-de") {
        setChecked(optActionDownloadZAVI, true);
    } else if (action == "-dw") {
        setChecked(optActionDownload_WEB, true);
        setChecked(rbDownloadAll_WEB, true);
    } else {
        setChecked(optActionDownload, true);
    }
    setChecked(chbShowReportAfterDwl, false);

    if (getSelectedProduct().processor.DownloadMode != 2) {
        const int listed = cmbSelectComPort->findText(port, Qt::MatchFixedString);
        if (listed < 0) return refuse("COM port not listed: " + fromQ(port));
        cmbSelectComPort->setCurrentIndex(listed);
    }
    if (optActionDownload_WEB->isChecked())
        return setWebSiteDir(file) || refuse(KELMO::STR_MSG_SELECTED_FOLDER_NOT_EXISTS);
    if (setBinaryFile(false, file)) return true;
    const KELMO::Str named = unquotedFileName(file);
    // An upload's file that is there but is no regular file (a FIFO, a device)
    // is refused with the upload's own check, which names it and why.
    std::error_code ignored;
    if (optActionUpload->isChecked() && !KELMO::fileExists(named) &&
        std::filesystem::exists(std::filesystem::path(static_cast<const std::string&>(named)), ignored)) {
        const KELMO::Str unwritable = unwritableUploadFile(named, getSelectedProduct().processor.DownloadMode);
        if (!unwritable.empty()) return refuse(uploadRefusalMessage(unwritable));
    }
    return refuse(KELMO::fileExists(named) ? wrongExtensionMessage() : missingFileMessage());
}

void TfrmFendra::refuseProductionLine() {
    cmdLineMode = true;
    production = true;
    KELMO_LOG(commandLineRefusal.c_str());
    hide();
    productionReport.write("ERROR", commandLineRefusal);
    close();
}

void TfrmFendra::endCommandLineRun(int endState) {
    const bool ok = runSucceeded(endState);
    const KELMO::Str word = ok ? "OK" : "ERROR";
    const KELMO::Str result = dwlResultText.get();
    if (showResultWindow) {
        showResultMessage(ok ? clTeal : clRed, clBlack, resultCaption, word, result);
        close();
    } else if (production) {
        productionReport.write(word, result);
        close();
    }
    // "-v": the window stays open, ready for another operation.
}

void TfrmFendra::reportClosedRun(int endState) {
    if (endState) {
        productionReport.write(runSucceeded(endState) ? "OK" : "ERROR", dwlResultText.get());
        return;
    }
    // Not ended: the run is reported as the window left it.
    productionReport.write("ERROR", fromQ(lblPhaseMessage->text()));
}
