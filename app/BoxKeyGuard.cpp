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
#include <vector>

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
    // The window system said the key was up, and no event of it came since.
    bool upByTheSystem = false;
    std::optional<KeySighting> last;
    bool lastPressDeliberate = false;
};

// A physical key by its scan code; a key event made by software, which has no
// scan code nor the X server's times, by its key's code above those.
constexpr std::uint64_t madeBySoftware = std::uint64_t{1} << 32;

std::uint64_t keyIdentity(const QKeyEvent& key) {
    if (key.nativeScanCode() != 0) return key.nativeScanCode();
    return madeBySoftware | static_cast<std::uint32_t>(key.key());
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
        if (watched == box && type == QEvent::Show) shownAt = platform::clock().nowMs();
        // A key down as the box opens was pressed for what was there before; one
        // let go while another program had the keyboard is up when it comes back.
        if (watched == box && (type == QEvent::Show || type == QEvent::WindowActivate)) {
            learnWhichKeysAreDown();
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
    // Takes the window system's word on the physical keys, where it has one.
    void learnWhichKeysAreDown() {
        const std::optional<std::vector<std::uint32_t>> held = keysHeldDown();
        if (!held) return;
        systemTells = true;
        for (auto& [identity, history] : keys) {
            if (identity >= madeBySoftware) continue;
            history.down = false;
            history.upByTheSystem = true;
        }
        for (const std::uint32_t code : *held) {
            keys[code].down = true;
            keys[code].upByTheSystem = false;
        }
    }

    // Records the event; for a press, whether a person pressed the key after a
    // real release. An event is seen once a receiver on its way: the same again
    // is the same event.
    bool see(const QKeyEvent& key, bool press) {
        const std::uint64_t identity = keyIdentity(key);
        const bool physical = identity < madeBySoftware;
        const auto [entry, firstSeen] = keys.try_emplace(identity);
        KeyHistory& history = entry->second;
        // A key the system did not call down at its last word was up then.
        if (firstSeen && physical) history.upByTheSystem = systemTells;
        const KeySighting sighting{press, key.timestamp(), key.isAutoRepeat()};
        if (history.last == sighting) return history.lastPressDeliberate;
        if (press) {
            const bool pairedWithRelease =
                physical && history.last && !history.last->press &&
                static_cast<std::uint32_t>(sighting.time - history.last->time) <= repeatPairMs;
            // Qt marks the first press after a release it did not see (one
            // while another program had the keyboard) as a repeat.
            const bool marked = sighting.autoRepeat && !history.upByTheSystem;
            history.lastPressDeliberate = !marked && !history.down && !pairedWithRelease;
        }
        history.down = press;
        history.upByTheSystem = false;
        history.last = sighting;
        return history.lastPressDeliberate;
    }

    QWidget* box;
    std::int64_t shownAt = 0;
    std::map<std::uint64_t, KeyHistory> keys;
    // Whether the window system has told which keys are down.
    bool systemTells = false;
};

} // namespace

void acceptDeliberateKeysOnly(QWidget* box) {
    new BoxKeyGuard(box);
}
