#include "DwlOrb.h"

#include "ApplicationImage.h"
#include "foundation/ClassLibrary.h"
#include "Comportmng.h"
#include "texts/Commonlangstr.h"
#include "EngineLog.h"
#include "EngineTexts.h"
#include "ModeOperations.h"
#include "SuiteConstants.h"
#include "UploadFile.h"

#include "foundation/Language.h"
#include "platform/Clock.h"
#include "platform/PlatformError.h"

#include <exception>

namespace KELMO::CTRLORB {

void startDwlWorker(DwlOrb* engine);

namespace {
const char* const jobFunction = "DwlOrb::Execute";

// The trace line of an exception the job does not recognise: the end texts
// say only "Unknown error", so the log keeps what the exception said. Call
// only inside the job's catch-all, which standard exceptions never reach.
KELMO::Str unknownErrorLine() {
    try {
        throw;
    } catch (const platform::PlatformError& e) {
        return "Unknown error: " + KELMO::Str(e.message());
    } catch (...) {
        return KELMO::Str("Unknown error: the exception gave no message");
    }
}

const char* operationName(int op) {
    switch (op) {
    case DwlOp::Download: return "Download";
    case DwlOp::Upload: return "Upload";
    case DwlOp::DownloadZavi: return "ZAVI pages";
    case DwlOp::DownloadWeb: return "Web site";
    }
    return "Operation";
}

const char* stateName(int state) {
    switch (state) {
    case DwlState::Finished: return "Finished";
    case DwlState::Failed: return "Failed";
    case DwlState::Aborted: return "Aborted";
    }
    return "Ended";
}

// An operation the product's download mode lacks: the operation's own failure
// text, and on the next line why nothing was sent.
KELMO::Str missingOperationText(int op, int mode, bool erase) {
    const KELMO::Str& failure =
        op == DwlOp::Upload ? STR_MSG_UPLOADING_ERROR : erase ? STR_MSG_ERASE_ERROR : STR_MSG_FILE_TRANSFER_ERROR;
    return failure + "\nThe product's download mode " + KELMO::Str(mode) + " has no " +
           (op == DwlOp::Upload ? "upload" : "web site");
}

// What the mode 2 look-up searched for, with the advice the engine gives when nothing answers.
KELMO::Str noControllerPortText() {
    return "The controller's USB port was not found: no " + ST_VENDOR_NAME + " USB serial device is present.\n" +
           STR_MSG_CHECK_COMMUNICATION_CABLE_AND_PRESS_DOWNLOAD_AGAIN;
}

// A status text on the trace line: quoted, its line breaks written as \n so that one run ends on one line.
KELMO::Str quotedText(const KELMO::Str& text) {
    KELMO::Str line = text;
    line.replaceAll("\r", "");
    line.replaceAll("\n", "\\n");
    return "\"" + line + "\"";
}

} // namespace

DwlOrb::DwlOrb(const KELMO::Str& port, const bVect& kernel, const bVect& program, const DwlParams& p, int operation,
               bool report) try
    : DwlLink(p, false), comPort(port), showReport(report), kernelImage(kernel), programImage(program), op(operation) {
    {
        std::lock_guard guard(dwlRegistrationLock());
        if (dwlInstance) {
            // Another engine runs: this one does nothing and releases itself.
            terminated.store(true);
        } else {
            dwlInstance = this;
            registered = true;
        }
    }
    if (registered) {
        downloadMode = param("DownloadMode").toInt();
        createPort();
        dwlResultText.clear();
        dwlPhaseText.clear();
        dwlDetailText.clear();
        dwlState.store(DwlState::Idle);
        const auto total = static_cast<std::uint32_t>(programImage.size() + kernelImage.size());
        progressDivisor = total / 1000 > 0 ? total / 1000 : 1;
        dwlProgress.store(0);
        dwlControllerName.clear();
        dwlHwFamily.clear();
        dwlIdentityChecked.store(false);
        dwlRetryCount.store(1);
        dwlSucceeded.store(false);
        if (param("TimeActiveReset").toInt() == 0) param("TimeActiveReset") = "2000";
        if (param("GeneralTimeOut").toInt() == 0) param("GeneralTimeOut") = "5000";
        loadMessageTexts();
    }
    startDwlWorker(this);
} catch (...) {
    // No job will run, and the object is freed as the exception leaves: it must not
    // stay registered, or the next engine and the window's abort would use it.
    std::lock_guard guard(dwlRegistrationLock());
    if (dwlInstance == this) dwlInstance = nullptr;
    // The exception goes on to the caller.
}

DwlOrb::~DwlOrb() {
    close();
    std::lock_guard guard(dwlRegistrationLock());
    if (dwlInstance == this) dwlInstance = nullptr;
}

void DwlOrb::loadMessageTexts() {
#define KELMO_TRANSLATE_ENGINE_TEXT(id, text) id = KELMO::translate(#id);
    KELMO_ENGINE_TEXTS(KELMO_TRANSLATE_ENGINE_TEXT)
#undef KELMO_TRANSLATE_ENGINE_TEXT
}

void DwlOrb::abortIfRequested() {
    if (terminated.load()) throw Abort{};
}

void DwlOrb::Execute() {
    if (terminated.load()) {
        if (!registered) return;
        abortedTexts();
        endRun(DwlState::Aborted, false);
        return;
    }
    const int lineType = programmingLineType(params, downloadMode);
    int endState = DwlState::Finished;
    bool done = false;
    try {
        dwlIdentityChecked.store(false);
        const std::int64_t startMs = platform::clock().nowMs();
        dwlState.store(DwlState::Running);
        // Before anything else: such a run must not open a port or move a line,
        // which would reset a running controller into programming mode.
        if (!modeHasOperation(op, downloadMode))
            DWL_DEVICE_ERROR(jobFunction, missingOperationText(op, downloadMode, readFlag(param("OnlyFormat_WEB"))));
        // Refused before any port opens, whatever the window let through.
        if (sendsApplicationImage(op, downloadMode) && programImage.empty())
            throw KELMO::DataError(__FILE__, jobFunction, __LINE__, emptyApplicationText(param("prgPath")), true);
        // The window's text for a kernel it cannot read: an empty one is none.
        if (loadsKernel(op, downloadMode) && kernelImage.empty())
            throw KELMO::DataError(__FILE__, jobFunction, __LINE__,
                                   KELMO::translate("STR_MSG_CANNOT_READ_KERNEL") + "!", true);
        // The whole flash must not be read into a file that cannot be written.
        if (op == DwlOp::Upload) {
            if (const KELMO::Str unwritable = unwritableUploadFile(param("prgPath"), downloadMode); !unwritable.empty())
                DWL_DEVICE_ERROR(jobFunction, STR_MSG_UPLOADING_ERROR + ": " + unwritable);
        }
        if (downloadMode == 2) {
            dwlPhaseText = STR_MSG_RECOVERING_COM_PORT;
            comPort = recoverComPort(true, 0);
            // Without the controller's port there is nothing to wait for or to open.
            if (comPort.empty()) DWL_DEVICE_ERROR(jobFunction, noControllerPortText());
            engineSleep(2000);
        }
        const int comNumber = comPort.find("COM") != KELMO::Str::npos ? StrToInt(KELMO::Str(comPort.substr(3)))
                                                                      : StrToInt(comPort);
        checkHwCompatibility(comNumber);
        dwlPhaseText = KELMO::STR_MSG_OPENING + " " + comPort;
        DWL_LOG(jobFunction, "Open COM");
        open(comPort);
        dwlPhaseText = comPort + " " + STR_MSG_OPENED;
        if (downloadMode == 1) {
            dwlPhaseText = STR_MSG_INITIALIZATION;
            DWL_LOG(jobFunction, "Put COPLA in Standby");
            putInStandby();
        }
        DWL_LOG(jobFunction, "Set Download");
        enterDownloadMode(lineType);

        bool lastOk = false;
        bool pagesTriedLast = false;
        done = runTransfer(lastOk, pagesTriedLast);

        if (downloadMode != 2) {
            DWL_LOG(jobFunction, "Set Run!");
            enterRunMode(lineType);
        }
        close();
        completionTexts(lastOk, pagesTriedLast, startMs);
        if (op == DwlOp::Download && downloadMode == 2 && lastOk) waitForRestartedController();
    } catch (const Abort&) {
        abortedTexts();
        endState = DwlState::Aborted;
    } catch (const std::exception& e) {
        const KELMO::Str message = withPortLoss(e.what());
        dwlResultText = message;
        dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + message;
        endState = DwlState::Failed;
    } catch (...) {
        DWL_LOG(jobFunction, unknownErrorLine());
        dwlResultText = KELMO::STR_MSG_UNKNOWN_ERROR + ".\n" + STR_MSG_CHECK_COMMUNICATION_CABLE_AND_PRESS_DOWNLOAD_AGAIN;
        dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + KELMO::STR_MSG_UNKNOWN_ERROR;
        dwlDetailText = STR_MSG_CHECK_COMMUNICATION_CABLE_AND_PRESS_DOWNLOAD_AGAIN;
        endState = DwlState::Failed;
    }
    if (endState != DwlState::Finished) {
        // Release the controller whatever failed; a line that cannot be set must not stop the release.
        try {
            enterRunMode(lineType);
        } catch (...) {
        }
        close();
    }
    endRun(endState, endState == DwlState::Finished && done);
}

void DwlOrb::abortedTexts() {
    dwlResultText = STR_MSG_ABORTED + " ";
    const KELMO::Str& what = op == DwlOp::Upload ? KELMO::STR_MSG_UPLOAD_ABORTED : KELMO::STR_MSG_DOWNLOAD_ABORTED;
    dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + what + "!";
}

void DwlOrb::endRun(int state, bool succeeded) {
    // The texts the window shows for this end, so that the trace log alone tells how every run ended.
    KELMO::Str outcome = KELMO::Str("End of operation ") + operationName(op) + ": " + stateName(state) +
                         "; result: " + quotedText(dwlResultText.get()) + "; phase: " + quotedText(dwlPhaseText.get());
    if (const KELMO::Str detail = dwlDetailText.get(); !detail.empty()) outcome += "; detail: " + quotedText(detail);
    DWL_LOG(jobFunction, outcome);
    // The window sees the end state only with the engine unregistered and its texts and flag final.
    dwlSucceeded.store(succeeded);
    std::lock_guard guard(dwlRegistrationLock());
    if (dwlInstance == this) dwlInstance = nullptr;
    registered = false;
    dwlState.store(state, std::memory_order_release);
}

void DwlOrb::completionTexts(bool lastOk, bool pagesTriedLast, std::int64_t startMs) {
    if (op == DwlOp::Download && downloadMode == 2 && !lastOk) {
        dwlProgress.store(0);
        KELMO::Str phase = KELMO::STR_MSG_FINISHED + ": " + STR_MSG_FILE_TRANSFER_ERROR;
        KELMO::Str result = STR_MSG_FILE_TRANSFER_ERROR;
        if (pagesTriedLast) {
            const KELMO::Str pages = " (" + KELMO::STR_ZAVI_PAGES + ")";
            phase += pages;
            result += pages;
        }
        dwlPhaseText = failPhase.empty() ? phase : failPhase;
        dwlResultText = failResult.empty() ? result : failResult;
        return;
    }
    // A pages operation of modes 0 and 1 writes the application as a download does, and says so alike.
    const bool kernelPages = op == DwlOp::DownloadZavi && (downloadMode == 0 || downloadMode == 1);
    if (op == DwlOp::Download || kernelPages) {
        dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + STR_MSG_DOWNLOAD_OK;
        dwlResultText = STR_MSG_DOWNLOAD_OK + " ";
    } else if (op == DwlOp::Upload) {
        dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + STR_MSG_UPLOAD_OK;
        dwlResultText = STR_MSG_UPLOAD_OK + " ";
    }
    const ElapsedFields elapsed = decodeElapsed(platform::clock().nowMs() - startMs);
    KELMO::Str line = "\n" + KELMO::STR_MSG_ELAPSED_TIME + ": ";
    line += elapsed.minutes;
    line += " min ";
    line += KELMO::STR_AND.toLower();
    line += " ";
    line += elapsed.seconds;
    line += " sec!";
    dwlResultText = dwlResultText.get() + line;
}

} // namespace KELMO::CTRLORB
