// User events and check states: what the class library does when the user or
// the code changes a control.
#include "wndFendra.h"

#include "Controls.h"

#include "app/GuardedEvent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Radio buttons of one parent are one group; unchecking is left to this code,
// because Qt's own exclusive groups refuse to leave every button unchecked.
void uncheckSiblings(QRadioButton* radio) {
    for (QRadioButton* other :
         radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
        if (other == radio) continue;
        const QSignalBlocker quiet(other);
        other->setChecked(false);
    }
}

} // namespace

void TfrmFendra::connectUserEvents() {
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QRadioButton*>(button) && !qobject_cast<QCheckBox*>(button)) continue;
        button->setAutoExclusive(false);
        connect(button, &QAbstractButton::clicked, this, [this, button] { userClicked(button); });
    }
    for (QRadioButton* option :
         {optActionDownload, optActionUpload, optActionDownload_WEB, optActionDownloadZAVI})
        clickHandlers[option] = &TfrmFendra::optActionClick;
    clickHandlers[chkUseExistingFile] = &TfrmFendra::chkUseExistingFileClick;
    clickHandlers[rbDownloadAll_WEB] = &TfrmFendra::rbDownloadWEBClick;
    clickHandlers[rbDownloadSingle_WEB] = &TfrmFendra::rbDownloadWEBClick;

    onClick(btnOpenBinaryFile, &TfrmFendra::btnOpenBinaryFileClick);
    onClick(btnWebSiteDir, &TfrmFendra::btnWebSiteDirClick);
    onClick(btnRefreshCOMlist, &TfrmFendra::btnRefreshCOMlistClick);
    connect(cmbProductType, &QComboBox::activated, this,
            [this] { runUserEvent(&TfrmFendra::cmbProductTypeChange, cmbProductType); });
    // A row chosen with the keyboard is chosen as well as one clicked.
    connect(lstExistingBinaryFile, &QTreeWidget::itemSelectionChanged, this, [this] {
        runUserEvent(&TfrmFendra::lstExistingBinaryFileClick, lstExistingBinaryFile);
    });
    // The label names the file the operation will use, typed ones too.
    for (TPathEdit* edit : {edtBinaryFile, edtWebSiteDir, edtWebSiteFile})
        connect(edit, &QLineEdit::textChanged, this, [this] { showSelectedFileName(); });
    // Code changes the page only through setActivePage, which keeps this signal quiet.
    connect(pgControlConnection, &QTabWidget::currentChanged, this,
            [this] { runUserEvent(&TfrmFendra::pgControlConnectionChange, pgControlConnection); });
    lblTolvekSite->installEventFilter(this);
    // Return and Enter click a focused button, as Space does.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))
            button->installEventFilter(this);
}

void TfrmFendra::onClick(QAbstractButton* button, Handler handler) {
    connect(button, &QAbstractButton::clicked, this,
            [this, button, handler] { runUserEvent(handler, button); });
}

void TfrmFendra::userClicked(QAbstractButton* button) {
    if (auto* radio = qobject_cast<QRadioButton*>(button)) {
        if (!radio->isChecked()) {
            // A click on the checked button leaves it checked and runs nothing.
            const QSignalBlocker quiet(radio);
            radio->setChecked(true);
            return;
        }
        uncheckSiblings(radio);
    }
    if (const auto found = clickHandlers.find(button); found != clickHandlers.end())
        runUserEvent(found->second, button);
}

void TfrmFendra::runUserEvent(Handler handler, QObject* sender) {
    guardedEvent([&] { (this->*handler)(sender); });
}

void TfrmFendra::setChecked(QAbstractButton* button, bool checked) {
    auto* radio = qobject_cast<QRadioButton*>(button);
    const bool changed = button->isChecked() != checked;
    {
        const QSignalBlocker quiet(button);
        if (radio && checked) uncheckSiblings(radio);
        button->setChecked(checked);
    }
    // A radio button runs its handler when it becomes checked, a check box on every change.
    if (!changed || (radio && !checked)) return;
    if (const auto found = clickHandlers.find(button); found != clickHandlers.end())
        (this->*(found->second))(button);
}

void TfrmFendra::setActivePage(QWidget* page) {
    const QSignalBlocker quiet(pgControlConnection);
    pgControlConnection->setCurrentWidget(page);
}

bool TfrmFendra::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        fitCaptions();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // One click per press: a held key must not start a second operation.
            if (!key->isAutoRepeat()) button->click();
            return true;
        }
    }
    if (watched == lblTolvekSite) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                runUserEvent(&TfrmFendra::lblTolvekSiteClick, lblTolvekSite);
            break;
        case QEvent::MouseMove:
            runUserEvent(&TfrmFendra::lblTolvekSiteMouseMove, lblTolvekSite);
            break;
        case QEvent::Leave:
            runUserEvent(&TfrmFendra::lblTolvekSiteMouseLeave, lblTolvekSite);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmFendra::focusNextPrevChild(bool next) {
    // Qt asks for the next Tab stop when the focused control is disabled; the
    // Tab key asks with an enabled one.
    if (const QWidget* focused = focusWidget(); focused && !focused->isEnabled()) {
        progressBar->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}
