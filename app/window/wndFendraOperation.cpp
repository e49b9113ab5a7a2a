// Starting an operation: the one road from the window into the download
// engine. Every refusal is told in a box and leaves the window ready for
// another attempt, or ends a command-line run with it as the result; none
// reaches the engine.
#include "wndFendra.h"

#include "Controls.h"
#include "DwlEngineFactory.h"
#include "OperationParams.h"
#include "OperationTimes.h"
#include "WindowDialogs.h"
#include "wndFendraTexts.h"

#include "app/ExceptionDisplay.h"
#include "app/QtText.h"

#include "ctrlOrb/ApplicationImage.h"
#include "foundation/ClassLibrary.h"
#include "ctrlOrb/DwlStatus.h"
#include "ctrlOrb/DwlTypes.h"
#include "ctrlOrb/ModeOperations.h"
#include "ctrlOrb/SuiteConstants.h"
#include "ctrlOrb/UploadFile.h"
#include "foundation/Exceptions.h"
#include "foundation/FileExists.h"
#include "foundation/Language.h"
#include "foundation/MessageBoxes.h"
#include "foundation/SuiteFormats.h"
#include "platform/Clock.h"
#include "platform/RegularFile.h"
#include "texts/Commonlangstr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <exception>
#include <string>
#include <system_error>

using namespace KELMO::CTRLORB;

namespace {

const KELMO::Str blankDestination = "Empty file name!\nInput a destination file name.";
const KELMO::Str overwriteQuestion = "File already existing, overwrite it?";

// The whole file as plain bytes; false when it cannot be read, with the path
// and the reason in why.
bool readImage(const KELMO::Str& path, bVect& image, KELMO::Str& why) {
    std::string bytes;
    if (std::error_code error; !platform::readRegularFile(path, bytes, error)) {
        why = path + ": " + KELMO::Str(error.message());
        return false;
    }
    image.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

void TfrmFendra::startDwlOp(int op, bool onlyFormatWeb) {
    // While an aborted run has not ended, its end would show as this attempt's
    // outcome, "Download OK!" included: the attempt waits for it instead.
    if (timer->isActive() || isDwlEngineRegistered()) {
        KELMO::showWarning(MSG_WAITING_FOR_ABORT.toUnicodeString());
        return;
    }
    bitBtnAbort->setEnabled(true);
    if (cmdLineMode && !verbose) hide();
    if (cmdLineMode) {
        // The operation stays op; these choices reach the saved settings and the chosen file.
        setChecked(optActionDownload, true);
        setActivePage(tbsLocalConnection);
        setChecked(chkFullDownload, false);
        setChecked(chkCheckFlashAfterDownload, false);
        setChecked(chbShowReportAfterDwl, false);
    }
    lblTimeToEnd->setVisible(pgControlConnection->currentWidget() == tbsLocalConnection);

    bool polling = false;
    try {
        saveIniFile(settingsPath());
        const Product product = getSelectedProduct();
        const int mode = product.processor.DownloadMode;
        const KELMO::Str file = getSelectedFile();
        if (!chosenFileFits(op, file) || (op == DwlOp::Upload && !uploadTargetWritable(file, mode))) return;
        checkFlashBlockIds(product, op);

        bVect kernelImage;
        bVect programImage;
        if (op != DwlOp::DownloadWeb) {
            KELMO::Str why;
            if (mode != 2) {
                // A kernel of 0 bytes is none: refused as one that cannot be read.
                const KELMO::Str kernel = KELMO::appRelativePath(appDir, product.processor.Kernel);
                if (readImage(kernel, kernelImage, why) && kernelImage.empty())
                    why = kernel + ": the file is empty";
                if (!why.empty()) THROW_DATA_ERROR(STR_MSG_CANNOT_READ_KERNEL + "!\n" + why);
            } else if (op != DwlOp::Upload &&
                       !readImage(KELMO::ChangeFileExt(file, EXT_PXDE), kernelImage, why)) {
                // Without its pages the application is still sent.
                KELMO::showWarning((STR_MSG_CANT_READ_ZAVI + "!").toUnicodeString());
            }
            if (op != DwlOp::Upload && !readImage(file, programImage, why))
                THROW_DATA_ERROR(STR_MSG_CANNOT_READ_PROGRAM + "!\n" + why);
            if (sendsApplicationImage(op, mode) && programImage.empty())
                THROW_DATA_ERROR(emptyApplicationText(file));
        }

        timer->start();
        polling = true;
        DwlParams params =
            productParams(product, {!cmdLineMode && !chkSkipHwComp->isChecked(),
                                    chosenProgramMode(), chkFullDownload->isChecked()});
        startTime = platform::clock().nowMs();
        estimatedSeconds = estimatedDuration(programImage.size(), product.processor.KernelRate,
                                             product.processor.TimeActiveReset);
        params["ExecFlashCheck"] =
            !chkCheckFlashAfterDownload->isHidden() && chkCheckFlashAfterDownload->isChecked();
        params["prgPath"] = file;
        // The keyboard's focus goes where Return and Space do nothing: a hurried
        // second press must not reach Abort, which Qt would give it next.
        progressBar->setFocus(Qt::OtherFocusReason);
        enableControls(false);
        bitBtnDownload->setEnabled(false);
        lblRetryCnt->setCaption(QStringLiteral("R"));
        currentOp = op;

        const KELMO::Str portText = fromQ(cmbSelectComPort->currentText().toUpper());
        const int portNumber =
            KELMO::StrToIntDef(portText.size() >= 4 ? KELMO::Str(portText.substr(3)) : portText, 0);
        // An operation the mode lacks is refused by the engine before it touches the port:
        // no controller is disconnected or pulsed for it, and the port stays one to pulse.
        const bool pulsesNewPort = !cmdLineMode && mode != 2 && modeHasOperation(op, mode);
        if (pulsesNewPort && portNumber != lastComPortNumber) {
            KELMO::showWarning(
                (KELMO::STR_MSG_COM_PORT_INIT_REQUIRED + " " + portText + ".\n").toUnicodeString());
            // The operation goes on whatever the pulse gave.
            if (initComPortLines(true))
                KELMO::showInfo(KELMO::STR_MSG_RECONNECT_THE_CONTROLLER_NOW.toUnicodeString());
        }

        if (op != DwlOp::DownloadWeb) {
            createDwlEngine(portText, kernelImage, programImage, params, op);
        } else if (onlyFormatWeb) {
            params["OnlyFormat_WEB"] = "1";
            createDwlEngine(portText, bVect(), bVect(), params, op);
        } else {
            params["OnlyFormat_WEB"] = "0";
            const bool single = rbDownloadSingle_WEB->isChecked();
            params["DwlSingleFile_WEB"] = single;
            const KELMO::Str path = single ? edtWebSiteFile->path() : edtWebSiteDir->path();
            if (const KELMO::Str refusal = webSiteRefusal(path, single); !refusal.empty()) {
                endRefusedAttempt(refusal);
                KELMO::showError(refusal.toUnicodeString());
                return;
            }
            // The path travels as its bytes in the program's code page.
            createDwlEngine(portText, bVect(), bVect(path.begin(), path.end()), params, op);
        }
        if (pulsesNewPort) lastComPortNumber = portNumber;
    } catch (const std::exception& e) {
        const KELMO::Str message = e.what();
        KELMO::showInfoBox(message.toUnicodeString());
        if (polling || cmdLineMode) endRefusedAttempt(message);
    } catch (...) {
        // The reason a platform service gave (a settings file that cannot be
        // written, a port number that is none) goes on a line of its own.
        KELMO::Str message = KELMO::translate("STR_MSG_EXCEPTION_NOT_MANAGED");
        if (const KELMO::Str reason = currentExceptionText(); !reason.empty())
            message += "\n" + reason;
        KELMO::showInfoBox(message.toUnicodeString());
        if (polling || cmdLineMode) endRefusedAttempt(message);
    }
}

bool TfrmFendra::chosenFileFits(int op, const KELMO::Str& file) {
    // A web site is examined once the parameters are made.
    if (op == DwlOp::DownloadWeb) return true;
    if (op != DwlOp::Upload && !KELMO::fileExists(file)) return refuseFile(missingFileMessage());
    if (op == DwlOp::Upload) {
        if (file.trim().empty()) return refuseFile(blankDestination);
        // A command line names an existing file, which is its consent; nobody is there to ask.
        if (!cmdLineMode && KELMO::fileExists(file) &&
            !dialogs->confirmWarning(this, toQ(overwriteQuestion)))
            return false;
    }
    const KELMO::Str extension = KELMO::ExtractFileExt(file);
    if (extension == ".bin" || extension == KELMO::EXT_PXDB) return true;
    return refuseFile(wrongExtensionMessage());
}

bool TfrmFendra::uploadTargetWritable(const KELMO::Str& file, int mode) {
    const KELMO::Str unwritable = unwritableUploadFile(file, mode);
    return unwritable.empty() || refuseFile(uploadRefusalMessage(unwritable));
}

bool TfrmFendra::refuseFile(const KELMO::Str& message) {
    KELMO::showError(message.toUnicodeString());
    if (cmdLineMode) endRefusedAttempt(message);
    return false;
}

void TfrmFendra::endRefusedAttempt(const KELMO::Str& message) {
    if (!cmdLineMode) {
        timer->stop();
        enableControls(true);
        bitBtnDownload->setEnabled(true);
        return;
    }
    // The run's end as the engine would report a failure: the next tick gives "ERROR".
    dwlPhaseText = message;
    dwlResultText = message;
    dwlSucceeded.store(false);
    dwlState.store(DwlState::Finished, std::memory_order_release);
    timer->start();
    QCoreApplication::processEvents();
    bitBtnDownload->setEnabled(false);
}
