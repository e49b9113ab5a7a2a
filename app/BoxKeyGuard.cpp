#include "BoxKeyGuard.h"

#include "HeldKeys.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>

namespace {

// The X server repeats a held key as a release and a press made together; no
// hand lifts a key and presses it again within this time.
constexpr std::uint32_t repeatPairMs = 10;

// One key event as the box saw it.
struct KeySighting {
    bool press;
    std::uint64_t time;
    bool autoRepeat;
    bool operator==(const KeySighting&) const = default;
};

// What the box knows of one key.
struct KeyHistory {
    bool down = false;
    std::optional<KeySighting> last;
    bool lastPressDeliberate = false;
};

// A physical key where the platform names it, else the key's code: a key event
// made by software has no scan code, nor the X server's times.
std::uint64_t keyIdentity(const QKeyEvent& key) {
    if (key.nativeScanCode() != 0) return key.nativeScanCode();
    return (std::uint64_t{1} << 32) | static_cast<std::uint32_t>(key.key());
}

// Looks at every key event of the program while the box lives, to know which
// keys are held; a key goes first to the focused control inside the box, and a
// shortcut is tried before the key arrives.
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
        const QEvent::Type type = event->type();
        if (watched == box && type == QEvent::Show) {
            shownAt = platform::clock().nowMs();
            // A key down as the box opens was pressed for what was there before.
            for (const std::uint32_t code : keysHeldDown())
                keys[code].down = true;
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool deliberate = see(*key, type != QEvent::KeyRelease);
        if (type == QEvent::KeyRelease) return false;
        const auto* target = qobject_cast<QWidget*>(watched);
        if (!target || target->window() != box) return false;
        if (deliberate && platform::clock().nowMs() - shownAt >= boxKeyDelayMs) return false;
        // Taken here: the shortcut is not tried, and the key reaches no control.
        event->accept();
        return true;
    }

private:
    // Records the event; for a press, whether a person pressed the key after a
    // real release. An event is seen once a receiver on its way: the same again
    // is the same event.
    bool see(const QKeyEvent& key, bool press) {
        const bool physical = key.nativeScanCode() != 0;
        KeyHistory& history = keys[keyIdentity(key)];
        const KeySighting sighting{press, key.timestamp(), key.isAutoRepeat()};
        if (history.last == sighting) return history.lastPressDeliberate;
        if (press) {
            const bool pairedWithRelease =
                physical && history.last && !history.last->press &&
                static_cast<std::uint32_t>(sighting.time - history.last->time) <= repeatPairMs;
            history.lastPressDeliberate = !sighting.autoRepeat && !history.down && !pairedWithRelease;
        }
        history.down = press;
        history.last = sighting;
        return history.lastPressDeliberate;
    }

    QWidget* box;
    std::int64_t shownAt = 0;
    std::map<std::uint64_t, KeyHistory> keys;
};

} // namespace

void acceptDeliberateKeysOnly(QWidget* box) {
    new BoxKeyGuard(box);
}
