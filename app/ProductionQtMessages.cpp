#include "ProductionQtMessages.h"

#include "ProgramExit.h"
#include "QtText.h"

#include "app/window/EndOfRunDescriptors.h"
#include "app/window/ProductionReport.h"

#include "ctrlOrb/DwlOrb.h"
#include "foundation/TraceLog.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

// What QThread::start says when the system gives it no thread.
const QString threadNotStarted = QStringLiteral("QThread::start: Thread creation error");

// Kept for the process's whole life: Qt may speak while static objects go.
std::optional<ProductionReport>& lineReport() {
    static std::optional<ProductionReport> report;
    return report;
}

[[noreturn]] void endProductionLine(const KELMO::Str& why) {
    // One ending: a second thread that gets here waits for the first to end the process.
    static std::mutex ending;
    ending.lock();
    KELMO::CTRLORB::shutdownDwlEngine(dwlEngineStopMs);
    if (!ProductionReport::toldThisRun()) lineReport()->write("ERROR", why);
    std::fflush(nullptr);
    std::_Exit(programExitStatus());
}

void onQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const KELMO::Str text = fromQ(message);
    KELMO_LOG(("Qt: " + text).c_str());
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", text.c_str());
        endProductionLine(text);
    }
    if (message.startsWith(threadNotStarted)) endProductionLine(text);
}

} // namespace

void routeProductionQtMessages(const ProductionReport& report) {
    lineReport() = report;
    // Held from before Qt starts: where Qt's threads take every other
    // descriptor, the end of the run still gets the few it needs.
    holdEndOfRunDescriptors();
    qInstallMessageHandler(onQtMessage);
}
