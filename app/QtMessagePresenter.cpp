#include "QtMessagePresenter.h"

#include "platform/MessagePresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace {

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
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace

void installQtMessagePresenter() {
    platform::setMessagePresenter([](platform::MessageKind kind, const std::u16string& text) {
        const QString message = QString::fromStdU16String(text);
        QCoreApplication* application = QCoreApplication::instance();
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
