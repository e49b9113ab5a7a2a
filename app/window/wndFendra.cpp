// Construction of the main window and the texts it shows.
#include "wndFendra.h"

#include "Controls.h"
#include "WindowDialogs.h"
#include "wndFendraTexts.h"

#include "app/QtText.h"

#include "ctrlOrb/SuiteConstants.h"
#include "foundation/Language.h"
#include "foundation/ProductVersion.h"
#include "foundation/TraceLog.h"
#include "texts/Commonlangstr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

// Builds the window in dependent steps: the controls must exist before handlers, texts and
// positions can be applied to them, and the port and product lists are filled before the settings
// file is read, so that its stored choices meet filled lists. The run flags are reset after that,
// and the window is placed last.
TfrmFendra::TfrmFendra(const KELMO::Str& appDir)
    : productionReport(appDir), appDir(appDir), dialogs(makeQtDialogs()) {
    createControls();
    connectUserEvents();
    connectOperationEvents();
    applyLanguageTexts();

    Bevel2->hide();
    imgProgress->hide();
    chbShowReportAfterDwl->setEnabled(false);
    chbShowReportAfterDwl->hide();
    setChecked(chbShowReportAfterDwl, false);
    // Only the row changes here, so the file edit shares the folder edit's height on the form.
    // These moves come before fitCaptions, which measures the room at each control's current
    // place.
    edtWebSiteFile->move(edtWebSiteFile->x(), edtWebSiteDir->y());
    for (QRadioButton* option : {rbDownloadAll_WEB, rbDownloadSingle_WEB})
        option->move(chkUseExistingFile->x(), option->y());
    fitCaptions();

    const KELMO::Str cataloguePath = KELMO::appRelativePath(appDir, "../Config/" + HWCONFIG_FILE);
    cmbSelectComPort->clear();
    QStringList ports;
    loadSystemCOMlist(ports);
    cmbSelectComPort->addItems(ports);
    loadHwConfig(cataloguePath);
    loadIniFile(settingsPath());

    const KELMO::Str version = KELMO::STR_VERSION + ": " + KELMO::Str(KELMO::getProductVersion());
    lblPhaseMessage->setCaption(QString());
    KELMO_LOG(version.c_str());
    currentOp = 0;
    showSelectedFileName();
    cmdLineMode = verbose = showResultWindow = production = false;
    // Cleared after the settings are loaded, so the box starts unchecked whatever they held.
    setChecked(chkSkipHwComp, false);
    chkSkipHwComp->setVisible(isServiceLevel2());
    lastComPortNumber = 0;

    placeOnScreen();
}

// Defined here because the header only forward-declares WindowDialogs, and the unique_ptr needs
// the complete type to delete it.
TfrmFendra::~TfrmFendra() = default;

void TfrmFendra::applyLanguageTexts() {
#define WINDOW_MESSAGE(id, english) id = KELMO::translate(#id);
#include "app/window/WindowTexts.def"

    // Text and pattern alternate between the bars. Entries count from 1 as in openDlgFilterIndex:
    // 1 is *.pxdb, 2 is *.bin, 3 is all files.
    openDlgFilter = KELMO::CTRLORB::SUITE_NAME + " " + KELMO::STR_BINARY_FILE +
                    " (*.pxdb)|*.pxdb|" + KELMO::STR_BINARY_FILE + " (*.bin)|*.bin|" +
                    KELMO::STR_ALL_FILES + " (*.*)|*.*";

// The id itself, turned into a string, is the translation key; before and after are joined on
// untranslated.
#define WINDOW_CAPTION(control, before, id, english, after)                                        \
    setControlCaption(control, toQ(before + KELMO::translate(#id) + after));
#define WINDOW_HINT(control, id, english) control->setToolTip(toQ(KELMO::translate(#id)));
#define WINDOW_COLUMN(control, column, id, english)                                                \
    control->headerItem()->setText(column, toQ(KELMO::translate(#id)));
#include "app/window/WindowTexts.def"
}

void TfrmFendra::setControlCaption(QWidget* control, const QString& text) {
    if (auto* label = dynamic_cast<TLabel*>(control))
        label->setCaption(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // Check boxes, radio buttons and tool buttons are refitted to the new text, while a push
        // button keeps its size.
        button->setText(text);
        if (!qobject_cast<QPushButton*>(button)) fitCaption(button);
    } else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(text);
    else if (const int page = pgControlConnection->indexOf(control); page >= 0)
        pgControlConnection->setTabText(page, text);
}

KELMO::Str TfrmFendra::settingsPath() const {
    return KELMO::appRelativePath(appDir, "../Config/" + INI_FILE);
}
