/*
 * Sends the foundation's messages to a Qt box, to a list kept for later, or back to the
 * foundation's own reporting, by changing the platform's message presenter. A start that is still
 * undecided holds first and then releases; the release replays the kept messages in order through
 * the foundation's routines, so they reach the presenter it has just chosen.
 */
#include "QtMessagePresenter.h"

#include "BoxKeyGuard.h"
#include "ScreenMessageBox.h"

#include "foundation/MessageBoxes.h"
#include "platform/MessagePresenter.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

struct KeptBox {
    platform::MessageKind kind;
    std::u16string text;
};

std::mutex keptLock;
std::vector<KeptBox> kept;

void showBox(platform::MessageKind kind, const QString& text) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title = QStringLiteral("Info");
    switch (kind) {
    case platform::MessageKind::InfoBox:
        break;
    case platform::MessageKind::Information:
        icon = QMessageBox::Information;
        title = QStringLiteral("Information");
        break;
    case platform::MessageKind::Error:
        icon = QMessageBox::Critical;
        title = QStringLiteral("Error");
        break;
    case platform::MessageKind::Warning:
        icon = QMessageBox::Warning;
        title = QStringLiteral("Warning");
        break;
    }
    ScreenMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    // Set before exec shows the box, since the guard counts its delay from the Show event.
    acceptDeliberateKeysOnly(&box);
    box.exec();
}

// Through the foundation's routine of its kind, so it goes wherever boxes go now.
void present(const KeptBox& box) {
    switch (box.kind) {
    case platform::MessageKind::InfoBox:
        KELMO::showInfoBox(box.text);
        break;
    case platform::MessageKind::Information:
        KELMO::showInfo(box.text);
        break;
    case platform::MessageKind::Error:
        KELMO::showError(box.text);
        break;
    case platform::MessageKind::Warning:
        KELMO::showWarning(box.text);
        break;
    }
}

} // namespace

void installQtMessagePresenter() {
    platform::setMessagePresenter([](platform::MessageKind kind, const std::u16string& text) {
        const QString message = QString::fromStdU16String(text);
        QCoreApplication* application = QCoreApplication::instance();
        // A blocking call queued to the caller's own thread would deadlock, so that thread shows
        // the box directly.
        if (!application || QThread::currentThread() == application->thread()) {
            showBox(kind, message);
            return;
        }
        QMetaObject::invokeMethod(
            application, [kind, message] { showBox(kind, message); }, Qt::BlockingQueuedConnection);
    });
}

void removeQtMessagePresenter() {
    platform::setMessagePresenter({});
}

void holdQtMessages() {
    platform::setMessagePresenter([](platform::MessageKind kind, const std::u16string& text) {
        std::lock_guard guard(keptLock);
        kept.push_back({kind, text});
    });
}

// The presenter is changed before the kept boxes are replayed: with the holding one still in
// place, they would only be kept again.
void releaseQtMessages(bool commandLine) {
    // Without a presenter the foundation writes to the trace log and standard error.
    if (commandLine)
        removeQtMessagePresenter();
    else
        installQtMessagePresenter();
    std::vector<KeptBox> boxes;
    {
        // The list is taken under the lock but shown without it, so an open box does not block a
        // thread that wants the lock.
        std::lock_guard guard(keptLock);
        boxes.swap(kept);
    }
    for (const KeptBox& box : boxes)
        present(box);
}
