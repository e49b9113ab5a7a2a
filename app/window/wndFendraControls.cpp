// The form as designed: every control at its place, with its designed text and state.
#include "wndFendra.h"

#include "Controls.h"
#include "PathCell.h"
#include "wndFendraTexts.h"

#include "app/QtText.h"
#include "app/TColor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Builds the whole form in code, at fixed pixel places. createControls sets up the window and a
// scrolled canvas, then runs one create method per band from top to bottom, and the small helpers
// make each control, place it and set its text. The controls are stored in members that the event,
// dialog and settings code reads later. Creation order matters: by Qt's rules a later sibling lies
// above an earlier one and comes after it in the Tab order. No handler is connected here, so
// states set here run none.
constexpr TColor headerColour = 13094867;
constexpr TColor descriptionColour = 11648187;
constexpr TColor captionColour = 14409955;
constexpr TColor captionTextColour = 342128;

// The size is in pixels, not points, so the text keeps its proportion to the pixel geometry
// whatever the screen's resolution setting.
QFont formFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    return font;
}

// Bold is set explicitly even when false. A font that leaves the weight open would take it from
// the parent widget, and a control in a bold group would turn bold.
QFont weighted(bool bold) {
    QFont font = formFont();
    font.setBold(bold);
    return font;
}

// The parent goes to the constructor first, so Qt deletes the control with its parent, and the
// coordinates count from the parent's corner. Extra arguments follow the parent in the constructor
// call.
template <typename Control, typename... Extra>
Control* place(QWidget* parent, int left, int top, int width, int height, Extra&&... extra) {
    auto* control = new Control(parent, std::forward<Extra>(extra)...);
    control->setGeometry(left, top, width, height);
    return control;
}

// The height is 13 for each label made here. The sizing must be given at construction, before the
// caption is set.
TLabel* label(QWidget* parent, int left, int top, int width, const char* text,
              TLabel::Sizing sizing = TLabel::Sizing::Auto) {
    auto* control = place<TLabel>(parent, left, top, width, 13, sizing);
    control->setCaption(QString::fromUtf8(text));
    return control;
}

// The button type cannot be deduced and is named by the caller, as in button<TCheckBox>(...), so
// the result fits a member of that type without a cast.
template <typename Button>
Button* button(QWidget* parent, int left, int top, int width, int height, const char* text) {
    auto* control = place<Button>(parent, left, top, width, height);
    control->setText(QString::fromUtf8(text));
    return control;
}

QGroupBox* group(QWidget* parent, int left, int top, int width, int height, const char* title) {
    auto* control = place<TGroupBox>(parent, left, top, width, height);
    control->setTitle(QString::fromUtf8(title));
    return control;
}

// A group's caption is bold, its controls are not unless said so.
void boldCaptionOnly(QGroupBox* box) {
    // Call this after the group's controls exist: one added later would inherit the bold font.
    // Only direct children are set, and deeper controls inherit from them. A control that should
    // be bold must get its font after this call.
    box->setFont(weighted(true));
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setFont(weighted(false));
}

// The COM-port box shows its characters in upper case.
class UpperCase final : public QValidator {
public:
    using QValidator::QValidator;
    // The text is changed in place and accepted whatever it is, so typing "com3" gives "COM3" and
    // nothing is refused.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

QPixmap logo() {
    QPixmap picture(128, 30);
    // A new pixmap has undefined content. Filled transparent, it lets the white of Shape1 show
    // behind the letters.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = formFont();
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(toQColor(clNavy));
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("TOLVEK"));
    return picture;
}

} // namespace

void TfrmFendra::createControls() {
    setObjectName(QStringLiteral("frmFendra"));
    setWindowTitle(QStringLiteral("Velmora"));
    // With CustomizeWindowHint the window gets only the title bar parts listed here, so it has no
    // maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(formFont());
    // The designed sizes hold the design platform's frame; Qt sizes the client area.
    setMinimumSize(frame.clientWidth(565), frame.clientHeight(150));
    // The width can vary by 15 designed pixels, the height from 150 to 740. Below the starting
    // height of 735 the canvas no longer fits and has to be scrolled.
    setMaximumSize(frame.clientWidth(580), frame.clientHeight(740));
    resize(frame.clientWidth(565), frame.clientHeight(735));

    scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form's own scrolling is no control: Tab passes it by.
    scroller->setFocusPolicy(Qt::NoFocus);
    // Made without a parent because setWidget hands it to the scroll area. It is not resized with
    // the window, so it needs the size set here.
    canvas = new QWidget;
    canvas->resize(frame.clientWidth(565), frame.clientHeight(735));
    scroller->setWidget(canvas);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);

    createHeader();
    createProductGroup();
    createActionGroup();
    createConnectionGroup();
    createFileGroup();
    createStatusArea();
    // This runs once all controls exist and before the event filter is installed. The filter calls
    // fitCaptions on each show or hide, so the hide() calls in the create methods would otherwise
    // reach it with the form half built. Controls added to the canvas after this point are not
    // watched.
    fitCaptions();
    updateScrollRange();
    // A control shown or hidden changes the room of the captions beside it.
    for (QWidget* control : canvas->findChildren<QWidget*>())
        control->installEventFilter(this);
}

void TfrmFendra::createHeader() {
    // Aligned to the top: as wide as the client area (updateScrollRange keeps it so).
    pnlBottomCustom = place<QWidget>(canvas, 0, 0, canvas->width(), 39);
    setBackgroundColor(pnlBottomCustom, headerColour);
    Shape1 = place<QFrame>(pnlBottomCustom, 27, 3, 133, 34);
    setBackgroundColor(Shape1, clWhite);
    // Lies on Shape1, which must be created first. The label has the size of the picture logo()
    // paints, 128 by 30, and leaves a white margin of 1 to 3 pixels.
    Image1 = place<QLabel>(pnlBottomCustom, 29, 4, 128, 30);
    Image1->setPixmap(logo());
    // Both header labels end at the same right edge, 350 + 171 = 398 + 123 = 521, and are
    // right-aligned to it.
    lbl_Copyright = place<TLabel>(pnlBottomCustom, 350, 5, 171, 13, TLabel::Sizing::Auto);
    lbl_Copyright->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_Copyright->setCaption(QStringLiteral("Copyright (c) TOLVEK"));
    lblTolvekSite = place<TLabel>(pnlBottomCustom, 398, 20, 123, 13, TLabel::Sizing::Auto);
    QFont linkFont(QStringLiteral("Tahoma"));
    linkFont.setPixelSize(11);
    linkFont.setUnderline(true);
    lblTolvekSite->setFont(linkFont);
    lblTolvekSite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTolvekSite->setCursor(Qt::PointingHandCursor);
    // Without tracking, Qt sends mouse moves only while a button is held, and the link would not
    // turn red under a resting pointer.
    lblTolvekSite->setMouseTracking(true);
    setFontColor(lblTolvekSite, clBlue);
    // The caption is also the address: lblTolvekSiteClick opens whatever text stands here.
    lblTolvekSite->setCaption(toQ(MAKER_SITE));
}

void TfrmFendra::createProductGroup() {
    grpSelectProduct = group(canvas, 10, 43, 529, 145, " Select Product ");
    Label1 = label(grpSelectProduct, 16, 21, 97, "Select Product Type");
    // One pixel larger on each side than imgPreview, so its frame stays visible around the
    // picture.
    bvlImage = place<QFrame>(grpSelectProduct, 8, 43, 137, 92);
    bvlImage->setFrameStyle(QFrame::Box | QFrame::Sunken);
    imgPreview = place<QLabel>(grpSelectProduct, 9, 44, 135, 90);
    imgPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cmbProductType = place<QComboBox>(grpSelectProduct, 160, 18, 361, 21);
    memoDescription = place<QPlainTextEdit>(grpSelectProduct, 160, 51, 359, 76);
    memoDescription->setReadOnly(true);
    memoDescription->setFrameShape(QFrame::NoFrame);
    memoDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab skips the description, but a click still gives it the focus, so its text can be selected
    // and copied.
    memoDescription->setFocusPolicy(Qt::ClickFocus);
    setBackgroundColor(memoDescription, descriptionColour);
    setFontColor(memoDescription, clBlack);
    boldCaptionOnly(grpSelectProduct);
}

void TfrmFendra::createActionGroup() {
    grpAction = group(canvas, 10, 192, 529, 68, " Action ");
    optActionDownload = button<TRadioButton>(grpAction, 24, 18, 97, 17, "Download");
    optActionUpload = button<TRadioButton>(grpAction, 24, 40, 97, 17, "Upload");
    optActionDownload_WEB = button<TRadioButton>(grpAction, 356, 18, 170, 17, "Download WebSite");
    optActionDownloadZAVI = button<TRadioButton>(grpAction, 356, 40, 169, 17, "Download ZAVI");
    // Hidden, yet its state still counts: saveIniFile stores action 0 when it is checked, as for
    // optActionDownload.
    optActionDownloadZAVI->hide();
    lblActionDownloadHint =
        label(grpAction, 125, 19, 184, "(write the application into the controller)");
    lblActionUploadHint =
        label(grpAction, 125, 41, 180, "(get the application from the controller)");
    boldCaptionOnly(grpAction);
    // Must come after boldCaptionOnly, which has just made these options plain. The two hint
    // labels stay plain.
    for (QRadioButton* option :
         {optActionDownload, optActionUpload, optActionDownload_WEB, optActionDownloadZAVI})
        option->setFont(weighted(true));
}

void TfrmFendra::createConnectionGroup() {
    grpConnection = group(canvas, 10, 264, 529, 151, " Connection ");
    pgControlConnection = place<TPageControl>(grpConnection, 3, 19, 520, 129);
    pgControlConnection->setDocumentMode(true);

    // The page has no parent until addTab gives it to the tab control. Settings code tells the
    // pages apart by these pointers, not by tab index.
    tbsLocalConnection = new QWidget;
    pgControlConnection->addTab(tbsLocalConnection, QStringLiteral("Local"));
    Label3 = label(tbsLocalConnection, 8, 8, 46, "COM Port");
    cmbSelectComPort = place<QComboBox>(tbsLocalConnection, 128, 5, 100, 21);
    // Must come before setValidator: the validator goes to the line edit, which exists only once
    // the box is editable.
    cmbSelectComPort->setEditable(true);
    // Typed text stays in the edit and is not added to the list of ports.
    cmbSelectComPort->setInsertPolicy(QComboBox::NoInsert);
    cmbSelectComPort->setValidator(new UpperCase(cmbSelectComPort));
    btnRefreshCOMlist = place<TToolButton>(tbsLocalConnection, 227, 4, 22, 22);
    btnRefreshCOMlist->setAutoRaise(true);
    btnRefreshCOMlist->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnRefreshCOMlist->setToolTip(QStringLiteral("Refresh list of COM port"));
    chkFullDownload = button<TCheckBox>(tbsLocalConnection, 8, 32, 249, 17, "Full Download");
    chkCheckFlashAfterDownload =
        button<TCheckBox>(tbsLocalConnection, 8, 56, 249, 17, "Check flash after download");
    chkSkipHwComp =
        button<TCheckBox>(tbsLocalConnection, 272, 56, 129, 17, "Skip Hw Compatibility");
    setFontColor(chkSkipHwComp, clBlack);
    chkSkipHwComp->hide();
    // A parent of its own keeps these four buttons one set, because uncheckSiblings clears the
    // other radio buttons of the same parent.
    grpProgramMode = group(tbsLocalConnection, 271, 0, 241, 49, "Program Mode");
    optPrgModeAuto = button<TRadioButton>(grpProgramMode, 8, 12, 97, 17, "Auto");
    // Auto is also what chosenProgramMode returns when none of the four is checked.
    optPrgModeAuto->setChecked(true);
    optPrgModeDTR = button<TRadioButton>(grpProgramMode, 8, 30, 97, 17, "Based on DTR");
    optPrgModeDTR_RTS = button<TRadioButton>(grpProgramMode, 112, 12, 121, 17, "Based on DTR-RTS");
    optPrgModeManual = button<TRadioButton>(grpProgramMode, 112, 30, 65, 17, "Manual");

    tbsRemoteConnection = new QWidget;
    pgControlConnection->addTab(tbsRemoteConnection, QStringLiteral("Remote"));
    lblIPAddress = label(tbsRemoteConnection, 8, 8, 60, "IP Address");
    edtIPAddress = place<QLineEdit>(tbsRemoteConnection, 128, 5, 217, 21);
    lblPort = label(tbsRemoteConnection, 376, 8, 20, "Port");
    edtRemotePort = place<QLineEdit>(tbsRemoteConnection, 400, 5, 65, 21);
    lblUsername = label(tbsRemoteConnection, 8, 32, 60, "Username");
    edtUsername = place<QLineEdit>(tbsRemoteConnection, 128, 29, 169, 21);
    lblPassword = label(tbsRemoteConnection, 8, 56, 60, "Password");
    edtPassword = place<QLineEdit>(tbsRemoteConnection, 128, 53, 169, 21);
    // Only the display is masked. text() still returns the password in clear, and storedPassword
    // seals it before it is saved.
    edtPassword->setEchoMode(QLineEdit::Password);

    // A child of the group, not of a page, so it shows on both tabs. It lies within the tab
    // control's area (126 to 143 inside 19 to 148) and must be created after it to stay on top.
    chbShowReportAfterDwl =
        button<TCheckBox>(grpConnection, 15, 126, 241, 17, "Show Report After Download");
    // The tab control becomes plain, and its pages inherit that, including the caption of
    // grpProgramMode.
    boldCaptionOnly(grpConnection);
}

void TfrmFendra::createFileGroup() {
    grpSelectFile = group(canvas, 10, 419, 529, 150, " Binary File ");
    chkUseExistingFile = button<TCheckBox>(grpSelectFile, 16, 18, 129, 17, "Use Existing File");
    // Sets the state without running chkUseExistingFileClick, so the controls that do not belong
    // to it are hidden by hand below.
    chkUseExistingFile->setChecked(true);
    rbDownloadAll_WEB = button<TRadioButton>(grpSelectFile, 140, 18, 182, 17, "Download all file");
    // This choice stands unless the stored action is the web site download, as loadIniFile skips
    // the stored value for other actions.
    rbDownloadAll_WEB->setChecked(true);
    rbDownloadSingle_WEB =
        button<TRadioButton>(grpSelectFile, 140, 40, 182, 17, "Download a single file");

    lstExistingBinaryFile = place<TListView>(grpSelectFile, 16, 42, 497, 97);
    lstExistingBinaryFile->setColumnCount(3);
    lstExistingBinaryFile->setHeaderLabels(
        {QStringLiteral("Controller"), QStringLiteral("Version"), QStringLiteral("File Name")});
    // The three columns take 200 + 150 + 120 = 470 of the list's 497 pixels, leaving room for a
    // vertical scroll bar.
    lstExistingBinaryFile->setColumnWidth(0, 200);
    lstExistingBinaryFile->setColumnWidth(1, 150);
    lstExistingBinaryFile->setColumnWidth(2, 120);
    lstExistingBinaryFile->setRootIsDecorated(false);
    // The view measures one row and uses its height for all, so no row may be made taller than the
    // others.
    lstExistingBinaryFile->setUniformRowHeights(true);
    lstExistingBinaryFile->setAllColumnsShowFocus(true);
    lstExistingBinaryFile->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The settings keep a single row index, -1 for none, so at most one row may be selected.
    lstExistingBinaryFile->setSelectionMode(QAbstractItemView::SingleSelection);
    lstExistingBinaryFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // By default the last column would stretch to the edge and override the width set for it.
    lstExistingBinaryFile->header()->setStretchLastSection(false);
    // The file's path is cut in its middle, so its name stays in sight.
    lstExistingBinaryFile->setItemDelegateForColumn(2, new PathCell(lstExistingBinaryFile));
    // This applies to the whole view, so a long controller or version text is cut in its middle
    // too.
    lstExistingBinaryFile->setTextElideMode(Qt::ElideMiddle);

    // From here to edtWebSiteFile the controls share the area of the list, which covers 42 to 139.
    // They are alternatives to it, and the two web site edits, at 85 and 93, overlap each other as
    // well.
    lblSelectBinary = label(grpSelectFile, 16, 55, 62, "Select Binary");
    edtBinaryFile = place<TPathEdit>(grpSelectFile, 32, 70, 445, 21);
    btnOpenBinaryFile = button<TButton>(grpSelectFile, 477, 69, 21, 21, "...");
    lblWebSiteDir = label(grpSelectFile, 16, 70, 109, "Select Web Site Folder");
    edtWebSiteDir = place<TPathEdit>(grpSelectFile, 32, 85, 445, 21);
    // Serves both web site edits: btnWebSiteDirClick picks a folder or a file by the checked radio
    // button.
    btnWebSiteDir = button<TButton>(grpSelectFile, 477, 84, 21, 21, "...");
    edtWebSiteFile = place<TPathEdit>(grpSelectFile, 32, 93, 445, 21);
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             lblSelectBinary, edtBinaryFile, btnOpenBinaryFile, lblWebSiteDir, edtWebSiteDir,
             btnWebSiteDir, edtWebSiteFile})
        hidden->hide();
    bitBtnFormat_WEB = button<TButton>(grpSelectFile, 15, 116, 112, 25, "Erase Web Site");
    boldCaptionOnly(grpSelectFile);
}

void TfrmFendra::createStatusArea() {
    // Caption and value form one bar: 10 + 124 = 134, where the value starts, and 134 + 405 = 539,
    // the right edge of the groups above. Fixed sizing suits the coloured backgrounds, whose width
    // should not follow the text.
    lblCaptionSelectedFile = label(canvas, 10, 576, 124, "Selected file", TLabel::Sizing::Fixed);
    lblSelectedFile = label(canvas, 134, 576, 405, "", TLabel::Sizing::Fixed);
    lblInfoController = label(canvas, 10, 592, 124, "Connected controller", TLabel::Sizing::Fixed);
    lblConnectedController = label(canvas, 134, 592, 405, "---", TLabel::Sizing::Fixed);
    for (TLabel* caption : {lblCaptionSelectedFile, lblInfoController}) {
        setBackgroundColor(caption, captionColour);
        setFontColor(caption, captionTextColour);
    }
    for (TLabel* value : {lblSelectedFile, lblConnectedController}) {
        setBackgroundColor(value, descriptionColour);
        setFontColor(value, clBlack);
        value->setFont(weighted(true));
    }

    lblPhaseMessage = label(canvas, 10, 607, 518, "- - -", TLabel::Sizing::Fixed);
    lblPhaseMessage->setAlignment(Qt::AlignCenter);
    setFontColor(lblPhaseMessage, captionTextColour);
    // Takes the last 10 pixels of the line, right of the phase message, which ends at 528.
    lblRetryCnt = label(canvas, 529, 607, 10, "R", TLabel::Sizing::Fixed);
    lblRetryCnt->setAlignment(Qt::AlignCenter);
    lblRetryCnt->setFont(weighted(true));
    setFontColor(lblRetryCnt, clMaroon);
    lblRetryCnt->hide();

    progressBar = place<TCGauge>(canvas, 10, 621, 529, 16);
    // Steps of a tenth of a percent: a value of 453 stands for 45.3 percent of the bar.
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    progressBar->setAlignment(Qt::AlignCenter);
    // palette() gives a copy to edit; the new colour takes effect only with setPalette.
    QPalette gauge = progressBar->palette();
    gauge.setColor(QPalette::Highlight, toQColor(clNavy));
    progressBar->setPalette(gauge);

    lblElapsedTime = place<TLabel>(canvas, 10, 638, 117, 13, TLabel::Sizing::Auto);
    lblElapsedTime->setFont(weighted(true));
    lblElapsedTime->setCaption(QStringLiteral("Elapsed Time: --:--:--"));
    // Right-aligned, it grows to the left as far as the elapsed time leaves room;
    // too long still, it loses its name's start, never its value.
    lblTimeToEnd = place<TLabel>(canvas, 370, 638, 169, 13, TLabel::Sizing::Auto);
    lblTimeToEnd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTimeToEnd->setKeepEnd(true);
    lblTimeToEnd->setFont(weighted(true));
    lblTimeToEnd->setCaption(QStringLiteral("Time To End: --:--:--"));

    // Frames imgProgress with one pixel on each side, as bvlImage does for the preview.
    Bevel2 = place<QFrame>(canvas, 490, 659, 51, 31);
    Bevel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    imgProgress = place<QLabel>(canvas, 491, 660, 49, 29);

    bitBtnDownload = button<TButton>(canvas, 51, 660, 86, 25, "Download");
    bitBtnDownload->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    bitBtnAbort = button<TButton>(canvas, 237, 660, 78, 25, "Abort");
    bitBtnAbort->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    // Nothing can be aborted yet. If a button is disabled while it has the focus,
    // focusNextPrevChild moves the focus to the progress bar, not to the next button.
    bitBtnAbort->setEnabled(false);
    bitBtnClose = button<TButton>(canvas, 407, 660, 75, 25, "Close");
    bitBtnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
}
