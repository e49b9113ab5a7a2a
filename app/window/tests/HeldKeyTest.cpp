// A key held down on a real X server, which repeats it as a release and a press
// made together (Qt marks only some of them), never answers a box that opened
// after it went down; released and pressed again, it does. The program runs on an
// X server of the test's own with a window manager, and the keys go through the
// server as a keyboard's do.
#include "OperationFixture.h"

#include "app/BoxKeyGuard.h"
#include "app/HeldKeys.h"
#include "app/QtMessagePresenter.h"
#include "app/TColor.h"
#include "app/tests/XKeyboard.h"
#include "app/tests/XServer.h"
#include "app/window/Controls.h"
#include "app/window/wndCustomMessage.h"

#include "foundation/MessageBoxes.h"
#include "texts/Commonlangstr.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

using namespace window_testing;

// The X platform's D-Bus library keeps a buffer to the end, which the
// sanitizers' leak check would take for one of the program's own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

constexpr xcb_keysym_t returnSymbol = 0xff0d;
// Long enough for many repeats at every rate here.
constexpr int holdMs = 2000;
// The time a person's key is up between two presses.
constexpr int upMs = 300;

void writeProducts(const AppTree& tree) {
    tree.catalogue(product("P", 0, "<FW_DIR_NAME>P</FW_DIR_NAME>",
                           "<KernelRate>115200</KernelRate><Kernel>..\\Kernel\\k0.bin</Kernel>"));
    tree.write("Kernel/k0.bin", "K0");
    tree.write("Products/P/1.0/first.pxdb", "FIRST");
}

using Window = WindowOn<writeProducts>;

// What a person does, step by step, from whichever event loop runs (a box's own
// too): each step waits for its moment, then acts. A step whose moment does
// not come within half a minute, or a box still open that long after the last
// step, ends the steps, closing every box left open.
class Person {
public:
    Person() {
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        since.start();
        timer.start(5);
    }

    // Acts once ready holds.
    void when(std::function<bool()> ready, std::function<void()> act) {
        steps.push_back({std::move(ready), std::move(act)});
    }
    // Acts ms after the step before.
    void after(int ms, std::function<void()> act) {
        when([this, ms] { return since.elapsed() >= ms; }, std::move(act));
    }

    bool done() const { return steps.empty() && !QApplication::activeModalWidget(); }
    bool gaveUp = false;

private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    void tick() {
        if (gaveUp || (!done() && since.elapsed() > 30000)) {
            gaveUp = true;
            steps.clear();
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
            return;
        }
        if (steps.empty() || !steps.front().ready()) return;
        const Step step = steps.front();
        steps.pop_front();
        since.restart();
        step.act();
    }

    std::deque<Step> steps;
    QElapsedTimer since;
    QTimer timer;
};

// The message box open now whose text is text.
QWidget* boxShowing(const QString& text) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->text() == text ? box : nullptr;
}

bool stillOpen(const QPointer<QWidget>& box) {
    return box && box->isVisible();
}

} // namespace

class HeldKey : public QObject {
    Q_OBJECT

public:
    HeldKey(testing_support::XServer& server, std::string whyNoServer)
        : server(server), whyNoServer(std::move(whyNoServer)) {
        if (this->whyNoServer.empty()) keyboard = std::make_unique<testing_support::XKeyboard>(server.display());
    }

private:
    testing_support::XServer& server;
    std::string whyNoServer;
    std::unique_ptr<testing_support::XKeyboard> keyboard;
    xcb_keycode_t returnKey = 0;
    UserSettings userSettings;
    UserConfigFolder config;
    TemporaryLog log;
    ListedPorts ports{{{"/dev/a", "COM3"}}};

    static void addRates() {
        QTest::addColumn<ushort>("delayMs");
        QTest::addColumn<ushort>("intervalMs");
    }

    // The server's repeat: its usual rate, a quick one, and its fastest.
    static void addRateRows(const QString& prefix) {
        QTest::newRow(qPrintable(prefix + "25/s after 660 ms")) << ushort{660} << ushort{40};
        QTest::newRow(qPrintable(prefix + "40/s after 200 ms")) << ushort{200} << ushort{25};
        QTest::newRow(qPrintable(prefix + "200/s after 150 ms")) << ushort{150} << ushort{5};
    }

    // The run ends ms after the step before, with its end box or the result
    // window, which box names.
    static void endTheRunAfter(Person& person, int ms, bool resultWindow, QPointer<QWidget>& box) {
        person.after(ms, [resultWindow] {
            QTimer::singleShot(0, [resultWindow] {
                if (resultWindow)
                    showResultMessage(clRed, clBlack, "Programming Result", "ERROR", "Write cmd error!");
                else
                    KELMO::showInfoBox(u"Write cmd error!");
            });
        });
        person.when([] { return QApplication::activeModalWidget(); },
                    [&box] { box = QApplication::activeModalWidget(); });
    }

    // Return, down as the box opens, stays down holdMs more; then it goes up
    // and is pressed anew. stayed: whether the box was open until then.
    void holdThenPressAnew(Person& person, const QPointer<QWidget>& box, bool& stayed) {
        person.after(holdMs, [this, &box, &stayed] {
            stayed = stillOpen(box);
            keyboard->release(returnKey);
        });
        person.after(upMs, [this, &box, &stayed] {
            stayed = stayed && stillOpen(box);
            keyboard->press(returnKey);
        });
    }

private slots:
    void initTestCase() {
        if (!whyNoServer.empty()) QSKIP(whyNoServer.c_str());
        QVERIFY2(keyboard->ready(), "the X server lacks XKB or XTEST");
        returnKey = keyboard->keyFor(returnSymbol);
        QVERIFY(returnKey != 0);
        Window window; // the window's texts become their ids
    }

    // The server tells which keys are down, so that a box knows a key held
    // since before it opened whatever events it sees of it.
    void theServerTellsWhichKeysAreDown() {
        const auto down = [this] {
            const std::vector<std::uint32_t> keys = keysHeldDown().value_or(std::vector<std::uint32_t>());
            return std::find(keys.begin(), keys.end(), returnKey) != keys.end();
        };
        QVERIFY(!down());
        keyboard->press(returnKey);
        QVERIFY(down());
        keyboard->release(returnKey);
        QVERIFY(!down());
    }

    // Return held on Download starts the run and opens the port's warning: the
    // warning stays while the key is held, whatever the rate of its repeats; a
    // new press answers it, and the box that follows opens with Return down
    // again, so it stays until the key is pressed anew.
    void returnHeldAcrossTheFirstDownloadBoxes_data() {
        addRates();
        addRateRows("");
    }

    void returnHeldAcrossTheFirstDownloadBoxes() {
        QFETCH(ushort, delayMs);
        QFETCH(ushort, intervalMs);
        QVERIFY2(keyboard->setRepeat(delayMs, intervalMs), "the server refused the repeat rate");
        Window window;
        auto& [tree, status, boxes, form] = window;
        installQtMessagePresenter();
        FakeEngine engine;
        QVERIFY(form.setBinaryFile(false, tree.at("Products/P/1.0/first.pxdb")));
        form.cmbSelectComPort->setCurrentText(QStringLiteral("COM3"));
        activate(form);
        form.bitBtnDownload->setFocus(Qt::TabFocusReason);
        const QString warningText = q(KELMO::STR_MSG_COM_PORT_INIT_REQUIRED + " COM3.\n");
        const QString reconnectText = q(KELMO::STR_MSG_RECONNECT_THE_CONTROLLER_NOW);

        QPointer<QWidget> warning;
        QPointer<QWidget> reconnect;
        bool warningStayed = false;
        bool reconnectStayed = false;
        Person person;
        person.after(0, [&] { keyboard->press(returnKey); });
        person.when([&] { return boxShowing(warningText); }, [&] { warning = boxShowing(warningText); });
        holdThenPressAnew(person, warning, warningStayed);
        person.when([&] { return boxShowing(reconnectText); }, [&] { reconnect = boxShowing(reconnectText); });
        holdThenPressAnew(person, reconnect, reconnectStayed);
        person.when([&] { return !QApplication::activeModalWidget(); }, [&] { keyboard->release(returnKey); });
        QVERIFY(waitInLoop([&] { return person.done(); }));
        removeQtMessagePresenter();

        QVERIFY2(!person.gaveUp, "a box was not answered by a new press");
        QVERIFY(warningStayed);
        QVERIFY(reconnectStayed);
        QCOMPARE(engine.started.size(), size_t{1});
    }

    // Return held down in the window when the run's end box or the "-vm" result
    // window opens: the box stays while the key is held; pressed again, it closes.
    void returnHeldAsTheRunsEndOpens_data() {
        addRates();
        addRateRows("end box: ");
        addRateRows("result window: ");
    }

    void returnHeldAsTheRunsEndOpens() {
        QFETCH(ushort, delayMs);
        QFETCH(ushort, intervalMs);
        const bool resultWindow = QString(QTest::currentDataTag()).startsWith("result window");
        QVERIFY2(keyboard->setRepeat(delayMs, intervalMs), "the server refused the repeat rate");
        Window window;
        auto& [tree, status, boxes, form] = window;
        installQtMessagePresenter();
        activate(form);
        form.progressBar->setFocus(Qt::OtherFocusReason); // where a run leaves it

        QPointer<QWidget> box;
        bool stayed = false;
        Person person;
        person.after(0, [&] { keyboard->press(returnKey); });
        // The run ends a while into the key's repeats.
        endTheRunAfter(person, 1000, resultWindow, box);
        holdThenPressAnew(person, box, stayed);
        person.when([&] { return !stillOpen(box); }, [&] { keyboard->release(returnKey); });
        QVERIFY(waitInLoop([&] { return person.done(); }));
        removeQtMessagePresenter();

        QVERIFY2(!person.gaveUp, "the box was not answered by a new press");
        QVERIFY(stayed);
    }

    // Return held as the end box opens goes up while another program has the
    // keyboard: back in the box, one press answers it.
    void aKeyLetGoInAnotherProgramIsUp() {
        QVERIFY2(keyboard->setRepeat(660, 40), "the server refused the repeat rate");
        Window window;
        auto& [tree, status, boxes, form] = window;
        installQtMessagePresenter();
        activate(form);
        form.progressBar->setFocus(Qt::OtherFocusReason);

        QPointer<QWidget> box;
        bool answeredAtOnce = false;
        Person person;
        person.after(0, [&] { keyboard->press(returnKey); });
        endTheRunAfter(person, 300, false, box);
        person.after(1000, [&] { server.focus(server.showWindow()); });
        person.after(upMs, [&] { keyboard->release(returnKey); });
        person.after(upMs, [&] {
            if (box) server.focus(static_cast<xcb_window_t>(box->winId()));
        });
        person.when([&] { return box && box->isActiveWindow(); }, [] {});
        person.after(boxKeyDelayMs, [&] { keyboard->press(returnKey); });
        person.after(upMs, [&] {
            answeredAtOnce = !stillOpen(box);
            keyboard->release(returnKey);
        });
        QVERIFY(waitInLoop([&] { return person.done(); }));
        removeQtMessagePresenter();

        QVERIFY2(!person.gaveUp, "the box did not come back");
        QVERIFY(answeredAtOnce);
    }
};

int main(int argc, char** argv) {
    testing_support::XServer server;
    std::string whyNoServer;
    if (server.display().empty())
        whyNoServer = "Xvfb did not start (scripts/setup installs it)";
    else if (!server.startWindowManager())
        whyNoServer = "openbox did not start (scripts/setup installs it)";
    if (whyNoServer.empty()) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("DISPLAY", server.display().c_str(), 1);
    }
    // The test's folders and files are set before Qt's threads start.
    HeldKey test(server, whyNoServer);
    QApplication application(argc, argv);
    return QTest::qExec(&test, argc, argv);
}

#include "HeldKeyTest.moc"
