#include "Startup.h"

#include "ExceptionDisplay.h"
#include "ProgramExit.h"
#include "QtMessagePresenter.h"
#include "QtText.h"
#include "wndFendra.h"
#include "wndFendraTexts.h"

#include "foundation/AppFolder.h"
#include "foundation/Language.h"
#include "texts/Commonlangstr.h"

#include <QApplication>

namespace {

// A blank translation shows the English text.
constexpr int englishFallback = 1;
// How long the end of the program waits for an aborted engine.
constexpr int engineStopMs = 30000;

} // namespace

void prepareLanguage(const KELMO::Str& appDir) {
    KELMO::currentLanguage = readLanguageSetting();
    KELMO::createLanguageDB(englishFallback, appDir + "../Language/Language.db",
                            KELMO::LanguageCode(KELMO::currentLanguage));
    KELMO::translateCommonTexts();
}

int WinMain(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Closing the main form ends the loop; a box closed while the form is hidden must not.
    QApplication::setQuitOnLastWindowClosed(false);
    installQtMessagePresenter();
    try {
        prepareLanguage(KELMO::getAppDir());
        QApplication::setApplicationDisplayName(toQ(OEM_NAME + " " + PROGRAM_NAME));
        // Designed visible: the form is on the screen once it is built.
        TfrmFendra frmFendra;
        frmFendra.show();
        QApplication::exec();
    } catch (...) {
        showCurrentException();
    }
    stopDwlEngineBeforeExit(engineStopMs);
    KELMO::deleteLanguageDB();
    removeQtMessagePresenter();
    return 0;
}
