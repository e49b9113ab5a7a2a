// Watching the running operation: the 10 ms poll of the engine's status, its
// end, the abort request, closing the window and the buttons below.
#include "wndFendra.h"

#include "Controls.h"
#include "EndOfRunDescriptors.h"
#include "OperationTimes.h"
#include "wndFendraTexts.h"

#include "app/ProgramExit.h"
#include "app/QtText.h"

#include "ctrlOrb/DwlOrb.h"
#include "ctrlOrb/DwlStatus.h"
#include "ctrlOrb/DwlTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/TraceLog.h"
#include "platform/Clock.h"
#include "texts/Commonlangstr.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <chrono>

using namespace KELMO::CTRLORB;

namespace {

constexpr int pollIntervalMs = 10;

// What an abort says: an upload, or any download.
const KELMO::Str& abortedText(int op) {
    return op == DwlOp::Upload ? KELMO::STR_MSG_UPLOAD_ABORTED : KELMO::STR_MSG_DOWNLOAD_ABORTED;
}

// Waits at most timeoutMs (real time) for the engine's worker to end, serving
// the main thread's posted work meanwhile (a box the engine asks for, the hidden
// window's unmapping) but no user input.
bool awaitDwlEngineEnd(int timeoutMs) {
    constexpr int sliceMs = 10;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (waitForDwlEngine(sliceMs)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

} // namespace

void TfrmFendra::connectOperationEvents() {
    timer = new QTimer(this);
    timer->setInterval(pollIntervalMs);
    connect(timer, &QTimer::timeout, this, [this] { poll(); });
    onClick(bitBtnDownload, &TfrmFendra::bitBtnDownloadClick);
    onClick(bitBtnFormat_WEB, &TfrmFendra::bitBtnFormat_WEBClick);
    onClick(bitBtnAbort, &TfrmFendra::bitBtnAbortClick);
    onClick(bitBtnClose, &TfrmFendra::bitBtnCloseClick);
}

void TfrmFendra::poll() {
    try {
        timerTimer(timer);
    } catch (...) {
        // A failed tick stops the poll and shows nothing. A command-line run
        // then ends, unless "-v" keeps its window open for the user.
        timer->stop();
        if (cmdLineMode && (!verbose || showResultWindow || production)) close();
    }
}

void TfrmFendra::timerTimer(QObject*) {
    // Taken before the values are read, so that a tick that ends the run shows the
    // final ones: the engine publishes them with its end state.
    const int endState = takeEndState();
    KELMO::Str controller = dwlIdentityChecked.load() ? KELMO::STR_MSG_UNKNOWN_CONTROLLER
                                                      : KELMO::STR_MSG_CHECKING_CONTROLLER;
    if (const KELMO::Str name = dwlControllerName.get(); !name.empty()) {
        const KELMO::Str family = dwlHwFamily.get();
        controller = name + " (HwF: " + (family.empty() ? KELMO::Str("--") : family) + ")";
    }
    lblConnectedController->setCaption(toQ(controller));
    lblRetryCnt->setCaption(QString::number(dwlRetryCount.load()));
    const int progress = dwlProgress.load();
    progressBar->setProgress(progress);

    if (endState) endOperation(endState);

    // After an end these show the final values, the time its box was open included.
    const std::int64_t elapsedMs = platform::clock().nowMs() - startTime;
    lblElapsedTime->setCaption(
        toQ(KELMO::STR_MSG_ELAPSED_TIME + ": " + timeOfDayText(elapsedMs / 1000)));
    lblTimeToEnd->setCaption(toQ(STR_MSG_TIME_TO_END + ": " +
                                 timeOfDayText(remainingSeconds(estimatedSeconds, progress))));
    KELMO::Str phase = dwlPhaseText.get();
    if (currentOp == DwlOp::DownloadWeb) {
        if (const KELMO::Str detail = dwlDetailText.get(); !detail.empty())
            phase += " (" + detail + ")";
    }
    lblPhaseMessage->setCaption(toQ(phase));
}

int TfrmFendra::takeEndState() {
    int seen = dwlState.load(std::memory_order_acquire);
    while (seen >= DwlState::Finished && seen <= DwlState::Aborted) {
        // Taken and set back in one step, so each end is handled once.
        if (dwlState.compare_exchange_weak(seen, DwlState::Idle, std::memory_order_acquire))
            return seen;
    }
    return 0;
}

void TfrmFendra::endOperation(int endState) {
    // Stopped before any box, so no tick runs while it is open.
    timer->stop();
    enableControls(true);
    bitBtnDownload->setEnabled(true);
    if (endState == DwlState::Failed || endState == DwlState::Aborted) progressBar->setProgress(0);
    if (!cmdLineMode)
        KELMO::showInfoBox(dwlResultText.get().toUnicodeString());
    else if (!verbose)
        close();
    else
        endCommandLineRun(endState);
}

void TfrmFendra::abortDwlOp(bool userRequested) {
    try {
        // Sent under the engine's registration lock, and only to a registered engine.
        if (!timer->isActive() || !requestDwlTermination()) return;
        KELMO_LOG(userRequested ? "Abort requested by the user"
                                : "The window was closed during the operation: abort requested");
        bitBtnAbort->setEnabled(false);
        if (!userRequested) {
            // The window is closing: its close tells how the run ended, once the engine has stopped.
            timer->stop();
            closedDuringRun = true;
        } else {
            // The poll goes on behind this box and may end the run while it is open.
            KELMO::showWarning(MSG_WAITING_FOR_ABORT.toUnicodeString());
        }
        // A run whose end was handled behind the box keeps the engine's own end
        // text: it may have finished before it saw the request.
        if (!userRequested || timer->isActive())
            lblPhaseMessage->setCaption(
                toQ(KELMO::STR_MSG_FINISHED + ": " + abortedText(currentOp) + "!"));
        enableControls(true);
        bitBtnDownload->setEnabled(true);
    } catch (...) {
    }
}

void TfrmFendra::FormClose(QObject*) {
    abortDwlOp(false);
    saveIniFile(settingsPath());
}

void TfrmFendra::closeEvent(QCloseEvent* event) {
    // Taken before FormClose's abort request stops the poll (the Close button's may have already).
    const bool running = timer->isActive() || closedDuringRun;
    // The end of a production run: its settings and report get the descriptors held back for them.
    if (production) releaseEndOfRunDescriptors();
    // A settings file that cannot be written is told, and the program ends all the same.
    runUserEvent(&TfrmFendra::FormClose, this);
    if (running) endClosedRun();
    // Closed before its end: a production line must not take an earlier run's report for this one's.
    if (production) productionReport.endWithoutOutcome(fromQ(lblPhaseMessage->text()));
    event->accept();
    // The loop does not end by itself: the last window may be a box, or the form hidden.
    // Queued, so that a command-line run that ends before the loop has started ends it too.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

void TfrmFendra::endClosedRun() {
    // Its end is told here, after the engine's, not by a tick.
    timer->stop();
    closedDuringRun = false;
    hide();
    const bool stopped = awaitDwlEngineEnd(dwlEngineStopMs);
    const int endState = stopped ? takeEndState() : 0;
    if (production) {
        // A production line reads how the closed run ended from its report.
        reportClosedRun(endState);
    } else if (!cmdLineMode) {
        // Aborted only when the request stopped it: a run that ended otherwise before
        // it saw the request tells that end, as its end box would have.
        if (endState == DwlState::Finished || endState == DwlState::Failed)
            KELMO::showInfoBox(dwlResultText.get().toUnicodeString());
        else
            KELMO::showWarning((abortedText(currentOp) + "!").toUnicodeString());
    }
    // Still running: the program ends without the engine, which must not write a status that is gone.
    if (!stopped) stopDwlEngineBeforeExit(0);
}

void TfrmFendra::bitBtnDownloadClick(QObject*) {
    int op = DwlOp::DownloadWeb;
    if (optActionDownload->isChecked())
        op = DwlOp::Download;
    else if (optActionDownloadZAVI->isChecked())
        op = DwlOp::DownloadZavi;
    else if (optActionUpload->isChecked())
        op = DwlOp::Upload;
    startDwlOp(op, false);
}

void TfrmFendra::bitBtnFormat_WEBClick(QObject*) {
    startDwlOp(DwlOp::DownloadWeb, true);
}

void TfrmFendra::bitBtnAbortClick(QObject*) {
    abortDwlOp(true);
}

void TfrmFendra::bitBtnCloseClick(QObject*) {
    try {
        abortDwlOp(false);
    } catch (...) {
    }
    close();
}
