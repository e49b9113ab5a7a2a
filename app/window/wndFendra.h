#pragma once

// One class in many files: the member files of TfrmFendra (wndFendra*.cpp) call
// each other freely, the catalogue, the selection and the files most of all; they
// are one unit and include this header, never each other.

#include "PathEdit.h"
#include "ProductionReport.h"

#include "app/DesignFrame.h"
#include "catalogue/Product.h"
#include "foundation/AppFolder.h"
#include "foundation/Str.h"
#include "foundation/Xml.h"

#include <QMargins>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class TToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCGauge;
class TLabel;
class WindowDialogs;

// The program's main window: product, action, file, web site and COM port
// choices above, the state of the current operation below. Its members are
// defined in several files, one per concern (wndFendra*.cpp).
//
// Check states change in code only through setChecked, which runs a button's
// click handler where the class library would; the handlers are connected to
// user signals only, and an exception from a user event never leaves it.
class TfrmFendra : public QWidget {
public:
    // appDir: the program's folder, ending in "/"; the data folders are found
    // relative to it ("../Config/" and so on).
    explicit TfrmFendra(const KELMO::Str& appDir = KELMO::getAppDir());
    ~TfrmFendra() override;
    TfrmFendra(const TfrmFendra&) = delete;
    TfrmFendra& operator=(const TfrmFendra&) = delete;

    // Texts, layout and form events (wndFendra.cpp, wndFendraLayout.cpp).
    void applyLanguageTexts();
    void enableControls(bool enable);
    void compactLayout();
    void FormShow(QObject* sender);
    void FormResize(QObject* sender);
    // The window width rule: wider by the scroll bar when the content does not fit.
    // An outer width, as designed; the client area is narrower by the frame.
    int ruledWidth() const;
    // The window wholly on its screen's available area, title bar and frame
    // included: as large as designed where that fits, else as large as the area
    // allows, the form scrolling; centred on the area.
    void placeOnScreen();

    // Catalogue (wndFendraCatalogue.cpp). A failure is shown, and kept in
    // catalogueFailure (empty after a catalogue that was read whole).
    bool loadHwConfig(const KELMO::Str& path);
    KELMO::Str catalogueFailure;
    void loadData(const KELMO::XMLNode& root);
    Product findProduct(const KELMO::Str& name);
    Product getSelectedProduct();

    // Product, action and file selection (wndFendraSelection.cpp, wndFendraFiles.cpp).
    void cmbProductTypeChange(QObject* sender);
    void optActionClick(QObject* sender);
    void chkUseExistingFileClick(QObject* sender);
    void lstExistingBinaryFileClick(QObject* sender);
    void rbDownloadWEBClick(QObject* sender);
    void pgControlConnectionChange(QObject* sender);
    KELMO::Str getSelectedFile();
    void fillBinaryFileList(KELMO::Str folder, KELMO::Str name);
    bool setBinaryFile(bool showErrors, KELMO::Str path);
    bool setWebSiteDir(KELMO::Str folder);

    // Dialogs and the footer link (wndFendraDialogs.cpp).
    void btnOpenBinaryFileClick(QObject* sender);
    void btnWebSiteDirClick(QObject* sender);
    KELMO::Str browseForFolder(QWidget* owner, KELMO::Str title, KELMO::Str initialFolder);
    void lblTolvekSiteClick(QObject* sender);
    void lblTolvekSiteMouseMove(QObject* sender);
    void lblTolvekSiteMouseLeave(QObject* sender);
    // Replaces the dialogs and the link opener (tests answer them).
    void setDialogs(std::unique_ptr<WindowDialogs> replacement);

    // COM ports (wndFendraComPorts.cpp).
    void loadSystemCOMlist(QStringList& items);
    void btnRefreshCOMlistClick(QObject* sender);

    // Web-site checks (wndFendraWebSite.cpp).
    bool fileOrFolderSize(const KELMO::UnicodeString& path, bool isFile);
    std::int64_t folderSize(const KELMO::UnicodeString& folder);
    bool webFileNamesFit(const KELMO::UnicodeString& path, bool isFile);
    // The checks of a web download in their order: the path exists, the size
    // fits, every name that will be sent fits. The refusal message, or "".
    KELMO::Str webSiteRefusal(const KELMO::Str& path, bool isFile);

    // Service level from the user's settings (wndFendraSettings.cpp).
    bool isServiceLevel1();
    bool isServiceLevel2();

    // The settings file "Fendra.ini" (wndFendraIniFile.cpp). Loading applies the
    // stored choices and is true when every key was read; saving keeps what
    // the file holds besides and raises when the file cannot be written.
    bool loadIniFile(const KELMO::Str& path);
    bool saveIniFile(const KELMO::Str& path);

    // Starting an operation: checks, images, parameters, the engine (wndFendraOperation.cpp).
    void startDwlOp(int op, bool onlyFormatWeb);
    // The DTR pulse on the chosen port (wndFendraPortLines.cpp), and whether a
    // port is one the system lists (wndFendraComPorts.cpp).
    bool initComPortLines(bool checkExists);
    bool comPortExists(int number);

    // The command line (wndFendraCommandLine.cpp): true when it names a runnable
    // operation, which it selects, its product first; once the product is found it
    // changes the action choices on the way, also when it returns false.
    bool parseCommandLine();
    // Why parseCommandLine refused the last command line of four arguments or
    // more: the text the window shows for it, else one naming what was not found.
    KELMO::Str commandLineRefusal;
    // A refused line of a production run ("-prod"): nobody is at the window, so
    // the refusal is traced and reported as "ERROR", and the program closes.
    void refuseProductionLine();
    // "progRep.txt" in the program's folder: the outcome of a "-prod" run.
    ProductionReport productionReport;

    // Watching the operation, aborting it, and the buttons (wndFendraSupervision.cpp).
    void timerTimer(QObject* sender);
    void abortDwlOp(bool userRequested);
    void FormClose(QObject* sender);
    void bitBtnDownloadClick(QObject* sender);
    void bitBtnFormat_WEBClick(QObject* sender);
    void bitBtnAbortClick(QObject* sender);
    void bitBtnCloseClick(QObject* sender);

    // Check states as the class library changes them (wndFendraEvents.cpp):
    // a radio button checked here unchecks the others of its parent and runs its
    // click handler; a check box runs its handler on every change.
    void setChecked(QAbstractButton* button, bool checked);
    // The active page of the connection page control; runs no handler.
    void setActivePage(QWidget* page);

    // Members the main-window parts share.
    std::vector<Product> products;
    std::int64_t startTime = 0; // the process clock's milliseconds
    int estimatedSeconds = 0;
    int currentOp = 0;
    int lastComPortNumber = 0;
    bool cmdLineMode = false;
    bool verbose = false;
    bool showResultWindow = false;
    bool production = false;

    // Header.
    QWidget* pnlBottomCustom = nullptr;
    QLabel* Image1 = nullptr;
    QFrame* Shape1 = nullptr;
    TLabel* lbl_Copyright = nullptr;
    TLabel* lblTolvekSite = nullptr;
    // Product.
    QGroupBox* grpSelectProduct = nullptr;
    TLabel* Label1 = nullptr;
    QLabel* imgPreview = nullptr;
    QFrame* bvlImage = nullptr;
    QComboBox* cmbProductType = nullptr;
    QPlainTextEdit* memoDescription = nullptr;
    // Action.
    QGroupBox* grpAction = nullptr;
    QRadioButton* optActionDownload = nullptr;
    QRadioButton* optActionUpload = nullptr;
    QRadioButton* optActionDownload_WEB = nullptr;
    QRadioButton* optActionDownloadZAVI = nullptr;
    TLabel* lblActionDownloadHint = nullptr;
    TLabel* lblActionUploadHint = nullptr;
    // Connection.
    QGroupBox* grpConnection = nullptr;
    QTabWidget* pgControlConnection = nullptr;
    QWidget* tbsLocalConnection = nullptr;
    TLabel* Label3 = nullptr;
    QComboBox* cmbSelectComPort = nullptr;
    TToolButton* btnRefreshCOMlist = nullptr;
    QCheckBox* chkFullDownload = nullptr;
    QCheckBox* chkCheckFlashAfterDownload = nullptr;
    QCheckBox* chkSkipHwComp = nullptr;
    QGroupBox* grpProgramMode = nullptr;
    QRadioButton* optPrgModeAuto = nullptr;
    QRadioButton* optPrgModeDTR = nullptr;
    QRadioButton* optPrgModeDTR_RTS = nullptr;
    QRadioButton* optPrgModeManual = nullptr;
    QWidget* tbsRemoteConnection = nullptr;
    TLabel* lblIPAddress = nullptr;
    QLineEdit* edtIPAddress = nullptr;
    TLabel* lblPort = nullptr;
    QLineEdit* edtRemotePort = nullptr;
    TLabel* lblUsername = nullptr;
    QLineEdit* edtUsername = nullptr;
    TLabel* lblPassword = nullptr;
    QLineEdit* edtPassword = nullptr;
    QCheckBox* chbShowReportAfterDwl = nullptr;
    // File.
    QGroupBox* grpSelectFile = nullptr;
    QCheckBox* chkUseExistingFile = nullptr;
    QRadioButton* rbDownloadAll_WEB = nullptr;
    QRadioButton* rbDownloadSingle_WEB = nullptr;
    QTreeWidget* lstExistingBinaryFile = nullptr;
    TLabel* lblSelectBinary = nullptr;
    TPathEdit* edtBinaryFile = nullptr;
    QPushButton* btnOpenBinaryFile = nullptr;
    TLabel* lblWebSiteDir = nullptr;
    TPathEdit* edtWebSiteDir = nullptr;
    QPushButton* btnWebSiteDir = nullptr;
    TPathEdit* edtWebSiteFile = nullptr;
    QPushButton* bitBtnFormat_WEB = nullptr;
    // Status and buttons.
    TLabel* lblCaptionSelectedFile = nullptr;
    TLabel* lblSelectedFile = nullptr;
    TLabel* lblInfoController = nullptr;
    TLabel* lblConnectedController = nullptr;
    TLabel* lblPhaseMessage = nullptr;
    TLabel* lblRetryCnt = nullptr;
    TCGauge* progressBar = nullptr;
    TLabel* lblElapsedTime = nullptr;
    TLabel* lblTimeToEnd = nullptr;
    QLabel* imgProgress = nullptr;
    QFrame* Bevel2 = nullptr;
    QPushButton* bitBtnDownload = nullptr;
    QPushButton* bitBtnAbort = nullptr;
    QPushButton* bitBtnClose = nullptr;
    // The poll of the running operation: 10 ms, stopped while none runs.
    QTimer* timer = nullptr;
    // The open dialogs' filters ("text|pattern|..."), and the entry last active in openDlg (from
    // 1).
    KELMO::Str openDlgFilter;
    KELMO::Str openDialogWebFileFilter = "All Files (*.*)|*.*";
    int openDlgFilterIndex = 1;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A control that loses its enabled state while it has the focus passes the
    // focus to the gauge, never to the next button (Abort, Close), which a
    // second press of Return or Space would click.
    bool focusNextPrevChild(bool next) override;
    // Closing the form runs FormClose and ends the message loop.
    void closeEvent(QCloseEvent* event) override;

private:
    using Handler = void (TfrmFendra::*)(QObject* sender);

    // Building the form as designed (wndFendraControls.cpp).
    void createControls();
    void createHeader();
    void createProductGroup();
    void createActionGroup();
    void createConnectionGroup();
    void createFileGroup();
    void createStatusArea();
    // The scroll range follows the visible controls, as the form's automatic scrolling
    // does, and the scroll bars show where the client area (as it is, or as asked
    // for) is too small for them.
    void updateScrollRange();
    void updateScrollRange(QSize client);
    // Every caption takes the room its control has where it stands now (wndFendraLayout.cpp).
    void fitCaptions();
    // The window system's frame around the client area once it has told it, else
    // the design platform's as a guess.
    QMargins windowFrame() const;
    // The largest client area that fits on the screen's available area.
    QSize clientRoom() const;
    // Shown with a frame other than the one it was placed with: placed again.
    void placeAgainWithRealFrame();

    // User events (wndFendraEvents.cpp).
    void connectUserEvents();
    void onClick(QAbstractButton* button, Handler handler);
    void userClicked(QAbstractButton* button);
    void runUserEvent(Handler handler, QObject* sender);

    // A control's shown text: a label's or button's caption, a group's title, a page's tab.
    void setControlCaption(QWidget* control, const QString& text);
    // The settings file's path: "Fendra.ini" in "../Config/".
    KELMO::Str settingsPath() const;
    // The programming-line mode of the checked button; Auto when none is checked.
    int chosenProgramMode() const;
    // The stored "Password" into the edit: opened when sealed, kept as it was
    // when it cannot be opened.
    void applyStoredPassword(const std::string& password);
    // The file-name part of the current selection, shown below the groups.
    void showSelectedFileName();
    // The full path of a row of the file list, as the bytes the folder gave.
    static KELMO::Str rowPath(const QTreeWidgetItem* row);
    // The product picture, or none; the frame around it follows its size.
    void showPicture(const KELMO::Str& path);

    // Operation start (wndFendraOperation.cpp): the checks of the chosen file,
    // false when the attempt ends; a refusal of the file told in an error box.
    bool chosenFileFits(int op, const KELMO::Str& file);
    // An upload's files that cannot be written are refused before the controller is read.
    bool uploadTargetWritable(const KELMO::Str& file, int mode);
    bool refuseFile(const KELMO::Str& message);
    // The end of a refused attempt: an interactive run is ready for another one;
    // a command-line run ends through the poll with the message as its result.
    void endRefusedAttempt(const KELMO::Str& message);

    // Supervision (wndFendraSupervision.cpp).
    void connectOperationEvents();
    // One tick; an exception stops the poll.
    void poll();
    // The end state, taken and set back to idle in one step; 0 when there is none.
    int takeEndState();
    void endOperation(int endState);
    // The outcome of a command-line run with a display switch (wndFendraCommandLine.cpp).
    void endCommandLineRun(int endState);
    // The window closed during an operation: it goes at once, the engine is given
    // time to stop, and the run's real end is told: in a box to the user, or in a
    // production run's report.
    void endClosedRun();
    // The report of a production run closed during its operation: the engine's
    // end state, 0 when it has not ended.
    void reportClosedRun(int endState);
    // An abort request sent because the window closes: that close tells the run's end.
    bool closedDuringRun = false;

    KELMO::Str appDir;
    // The design platform's frame around the form: sizeable, a dialog's once compact.
    DesignFrame frame = sizeableFrame;
    // The compact layout's fixed size, and the designed outer height.
    bool compact = false;
    int designedHeight = 735;
    // The frame the window was last placed with.
    QMargins placedWithFrame;
    // A stored password that cannot be turned back: written back as it was read.
    KELMO::Str keptPassword;
    QScrollArea* scroller = nullptr;
    QWidget* canvas = nullptr;
    std::unique_ptr<WindowDialogs> dialogs;
    std::map<QAbstractButton*, Handler> clickHandlers;
};

// The user-interface language code from the user's settings: one of "Eng",
// "Ita", "Ger", "Fre", "Spa", "Por" and "Rus" exactly, else "Eng". Never raises.
KELMO::Str readLanguageSetting();
