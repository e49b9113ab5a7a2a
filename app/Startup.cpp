#include "Startup.h"

#include "ExceptionDisplay.h"
#include "ProgramArguments.h"
#include "ProgramExit.h"
#include "QtMessagePresenter.h"
#include "QtText.h"

#include "app/window/wndFendra.h"
#include "app/window/wndFendraTexts.h"

#include "ctrlOrb/DwlTypes.h"
#include "foundation/AppFolder.h"
#include "foundation/Language.h"
#include "foundation/TraceLog.h"
#include "platform/OutputGuards.h"
#include "texts/Commonlangstr.h"

#include <QApplication>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// A blank translation shows the English text.
constexpr int englishFallback = 1;
// The fewest arguments of a command-line run.
constexpr int commandLineArguments = 4;

// A production line's run: exactly five arguments, the fifth "-prod".
bool productionLine() {
    return ParamCount() == 5 && ParamStr(5) == "-prod";
}

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// While the application object is made: the report of a production line, and
// the message handler Qt had before.
ProductionReport* startReport = nullptr;
QtMessageHandler qtMessageHandler = nullptr;

// Qt ends the process after a fatal message while the application object is
// made (no display it can reach, no platform plugin): a production line gets
// its ERROR report with Qt's words first, and ends as after any failed start.
void endProductionLineOnQtFatal(QtMsgType type, const QMessageLogContext& context,
                                const QString& message) {
    if (qtMessageHandler)
        qtMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type != QtFatalMsg || !startReport) return;
    startReport->write("ERROR", fromQ(message));
    std::fflush(nullptr);
    std::_Exit(programExitStatus());
}

// The operation of the checked action button.
int checkedOperation(const TfrmFendra& form) {
    using KELMO::CTRLORB::DwlOp;
    if (form.optActionDownloadZAVI->isChecked()) return DwlOp::DownloadZavi;
    if (form.optActionDownload_WEB->isChecked()) return DwlOp::DownloadWeb;
    if (form.optActionUpload->isChecked()) return DwlOp::Upload;
    return DwlOp::Download;
}

} // namespace

void prepareLanguage(const KELMO::Str& appDir) {
    KELMO::currentLanguage = readLanguageSetting();
    KELMO::createLanguageDB(englishFallback,
                            KELMO::appRelativePath(appDir, "../Language/Language.db"),
                            KELMO::LanguageCode(KELMO::currentLanguage));
    KELMO::translateCommonTexts();
}

bool startCommandLine(TfrmFendra& form, const std::function<void(bool commandLine)>& decided) {
    // A production line whose catalogue could not be read ends with that reason,
    // not with the unknown product it would make of the line.
    if (productionLine() && !form.catalogueFailure.empty()) {
        form.commandLineRefusal = form.catalogueFailure;
        if (decided) decided(true);
        form.refuseProductionLine();
        return true;
    }
    if (!form.parseCommandLine()) {
        if (!form.commandLineRefusal.empty() && productionLine()) {
            // A production line waits for its report, never at a window nobody watches.
            if (decided) decided(true);
            form.refuseProductionLine();
            return true;
        }
        if (decided) decided(false);
        if (ParamCount() == 1) form.setBinaryFile(true, ParamStr(1));
        return false;
    }
    if (decided) decided(true);
    form.cmdLineMode = true;
    const bool fifthArgument = ParamCount() == 5;
    if (fifthArgument) {
        const KELMO::Str display = ParamStr(5);
        if (display == "-v" || display == "-vm") {
            form.verbose = true;
            form.showResultWindow = display == "-vm";
            form.compactLayout();
        } else if (display == "-prod") {
            form.production = true;
            form.verbose = true;
            form.compactLayout();
        }
    }
    form.startDwlOp(checkedOperation(form), false);
    // Any other fifth argument: the form hidden for the start comes back in its
    // full layout as the loop starts, unless the run has ended already.
    if (fifthArgument && !form.verbose && form.timer->isActive()) form.show();
    return true;
}

int WinMain(int argc, char* argv[]) {
    // A size limit or a closed standard error fails a write, never the run.
    platform::guardOutput();
    // As received: Qt takes its own options out of argv.
    setProgramArguments(argc, argv);
    const KELMO::Str appDir = KELMO::getAppDir();
    // The earlier run's report goes before anything can fail or wait: a line
    // must never read it as this run's.
    ProductionReport report(appDir);
    report.clearStale();
    const bool production = productionLine();
    if (production) {
        // Nobody watches a production line: without any display it runs offscreen.
        if (!environmentSet("DISPLAY") && !environmentSet("WAYLAND_DISPLAY") &&
            !environmentSet("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        startReport = &report;
        qtMessageHandler = qInstallMessageHandler(endProductionLineOnQtFatal);
    }
    QApplication application(argc, argv);
    if (production) {
        qInstallMessageHandler(qtMessageHandler);
        startReport = nullptr;
    }
    // Closing the main form ends the loop; a box closed while the form is hidden must not.
    QApplication::setQuitOnLastWindowClosed(false);
    const bool mayBeCommandLine = ParamCount() >= commandLineArguments;
    if (mayBeCommandLine)
        holdQtMessages();
    else
        installQtMessagePresenter();
    bool undecided = mayBeCommandLine;
    try {
        prepareLanguage(appDir);
        // The application's title; as a display name Qt would append it to every window's title.
        QApplication::setApplicationName(toQ(OEM_NAME + " " + PROGRAM_NAME));
        // Designed visible: the form is on the screen once it is built.
        TfrmFendra frmFendra(appDir);
        // The form reports from here on, knowing whether the earlier report survived.
        frmFendra.productionReport = report;
        frmFendra.show();
        startCommandLine(frmFendra, [&undecided](bool commandLine) {
            undecided = false;
            releaseQtMessages(commandLine);
        });
        QApplication::exec();
    } catch (...) {
        // A production line's start that failed before its command line was
        // decided: the report says so, as a refusal would.
        if (production && undecided) {
            const KELMO::Str what = currentExceptionText();
            KELMO_LOG(what.c_str());
            report.write("ERROR", what.empty() ? KELMO::STR_MSG_UNKNOWN_ERROR : what);
        }
        showCurrentException();
    }
    // A start that failed before the command line was decided is told without a
    // box: it may be a production line's, which nobody watches.
    if (undecided) releaseQtMessages(true);
    stopDwlEngineBeforeExit(dwlEngineStopMs);
    KELMO::deleteLanguageDB();
    removeQtMessagePresenter();
    return programExitStatus();
}
