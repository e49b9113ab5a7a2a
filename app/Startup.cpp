#include "Startup.h"

#include "ExceptionDisplay.h"
#include "ProductionLine.h"
#include "ProductionQtMessages.h"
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
#include "platform/RuntimeFolder.h"
#include "texts/Commonlangstr.h"

#include <QApplication>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

// A blank translation shows the English text.
constexpr int englishFallback = 1;
// The fewest arguments of a command-line run.
constexpr int commandLineArguments = 4;

// A production line's run: exactly five arguments, the fifth "-prod".
bool productionLine() {
    return ParamCount() == 5 && ParamStr(5) == "-prod";
}

// Platforms on which a window is seen by nobody: a window shown there is only
// painted, for nothing.
bool windowsAreSeen() {
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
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
    // Every argument is the program's own, taken before Qt sees any.
    setProgramArguments(argc, argv);
    const KELMO::Str appDir = KELMO::getAppDir();
    const bool production = productionLine();
    // Another production run of this folder keeps its report and its
    // controller: this one ends at once, so each line reads its own run's report.
    if (production) {
        if (const KELMO::Str inProgress = holdProgramFolder(appDir); !inProgress.empty()) {
            KELMO_LOG(inProgress.c_str());
            std::fprintf(stderr, "%s\n", inProgress.c_str());
            std::fflush(stderr);
            return productionRunInProgressExitStatus;
        }
    }
    // The earlier run's report goes before anything can fail or wait: a line
    // must never read it as this run's.
    ProductionReport report(appDir);
    // Except the report of a production line running now: another start of the
    // folder (the window, a -v run) would take that line's outcome away.
    if (production || !productionRunInProgress(appDir))
        report.clearStale();
    else
        KELMO_LOG((report.path() + " is left as it is: a production run of this folder is in progress").c_str());
    if (production) {
        if (const KELMO::Str shortage = descriptorShortage(); !shortage.empty()) {
            KELMO_LOG(shortage.c_str());
            report.write("ERROR", shortage);
            return programExitStatus();
        }
        prepareProductionEnvironment();
        routeProductionQtMessages(report);
    }
    // Qt looks into its runtime folder while it starts, and, where none is
    // named, makes one under the temporary folder and says so on standard error.
    platform::provideRuntimeFolder();
    // Qt is given the program's name alone, so that it takes none of the line's
    // arguments for its own options ("-platform", "-style", ...). It keeps both
    // for the application's life.
    std::string programName = argc > 0 && argv[0] ? argv[0] : "Fendra6Rls";
    int qtArgc = 1;
    char* qtArgv[] = {programName.data(), nullptr};
    QApplication application(qtArgc, qtArgv);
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
        // A production line's window where nobody can see it is never shown, so
        // it is never painted: painting waits on threads of Qt's own.
        if (!production || windowsAreSeen()) frmFendra.show();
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
