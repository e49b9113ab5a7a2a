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
#include "texts/Commonlangstr.h"

#include <QApplication>
#include <QRadioButton>
#include <QTimer>

namespace {

// A blank translation shows the English text.
constexpr int englishFallback = 1;
// The fewest arguments of a command-line run.
constexpr int commandLineArguments = 4;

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
    KELMO::createLanguageDB(englishFallback, appDir + "../Language/Language.db",
                            KELMO::LanguageCode(KELMO::currentLanguage));
    KELMO::translateCommonTexts();
}

bool startCommandLine(TfrmFendra& form, const std::function<void(bool commandLine)>& decided) {
    form.productionReport.clearStale();
    if (!form.parseCommandLine()) {
        if (!form.commandLineRefusal.empty() && ParamCount() == 5 && ParamStr(5) == "-prod") {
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
    // As received: Qt takes its own options out of argv.
    setProgramArguments(argc, argv);
    QApplication application(argc, argv);
    // Closing the main form ends the loop; a box closed while the form is hidden must not.
    QApplication::setQuitOnLastWindowClosed(false);
    const bool mayBeCommandLine = ParamCount() >= commandLineArguments;
    if (mayBeCommandLine)
        holdQtMessages();
    else
        installQtMessagePresenter();
    bool undecided = mayBeCommandLine;
    try {
        prepareLanguage(KELMO::getAppDir());
        // The application's title; as a display name Qt would append it to every window's title.
        QApplication::setApplicationName(toQ(OEM_NAME + " " + PROGRAM_NAME));
        // Designed visible: the form is on the screen once it is built.
        TfrmFendra frmFendra;
        frmFendra.show();
        startCommandLine(frmFendra, [&undecided](bool commandLine) {
            undecided = false;
            releaseQtMessages(commandLine);
        });
        QApplication::exec();
    } catch (...) {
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
