#include "BoxKeyGuard.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <cstdint>

namespace {

// Looks at every event while the box lives: a key goes first to the focused
// control inside the box, and a shortcut is tried before the key arrives.
class BoxKeyGuard final : public QObject {
public:
    explicit BoxKeyGuard(QWidget* box) : QObject(box), box(box) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~BoxKeyGuard() override {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }
    BoxKeyGuard(const BoxKeyGuard&) = delete;
    BoxKeyGuard& operator=(const BoxKeyGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box && event->type() == QEvent::Show) {
            shownAt = platform::clock().nowMs();
            return false;
        }
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
        const auto* target = qobject_cast<QWidget*>(watched);
        if (!target || target->window() != box) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && platform::clock().nowMs() - shownAt >= boxKeyDelayMs)
            return false;
        // Taken here: the shortcut is not tried, and the key reaches no control.
        event->accept();
        return true;
    }

private:
    QWidget* box;
    std::int64_t shownAt = 0;
};

} // namespace

void acceptDeliberateKeysOnly(QWidget* box) {
    new BoxKeyGuard(box);
}
