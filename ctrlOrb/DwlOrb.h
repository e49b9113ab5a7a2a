#pragma once

#include "DwlLink.h"
#include "DwlStatus.h"
#include "DwlTypes.h"

#include "foundation/Bytes.h"
#include "foundation/Str.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace KELMO::CTRLORB {

// One flash block of download mode 0: offset from the flash base and length.
struct FlashBlock {
    std::uint32_t from = 0;
    std::uint32_t length = 0;
};

// The download engine: carries out one operation on one controller on its own
// worker thread, publishes progress and outcome through the status variables,
// and deletes itself when its job is over. Create it with new and keep no
// pointer: the worker thread owns it.
class DwlOrb : public DwlLink {
public:
    // Thrown by the transfer steps when they find the termination request set.
    struct Abort {};

    DwlOrb(const KELMO::Str& comPort, const bVect& kernelImage, const bVect& programImage,
           const DwlParams& params, int op, bool showReport);
    ~DwlOrb() override;

    // The termination request: only sets the flag the transfer steps test.
    void Terminate() { terminated.store(true); }
    bool Terminated() const { return terminated.load(); }

    // Replaces the engine's texts by their translations.
    static void loadMessageTexts();

    // Identity read over Modbus before the engine opens its own port; always true.
    bool checkHwCompatibility(int comNumber);

    // Download mode 0.
    void dwlKernel();
    void dwlProg();

    // Steps of download modes 1 and 2, the upload and the web transfers.
    void dwlKernelMode1();
    void dwlProgMode1();
    void checkFlashWithProgDwl_Mode1();
    bool dwlProgMode2(bool pages, KELMO::Str& failPhase, KELMO::Str& failResult);
    bVect dwlProgExtractFromController(bool pages);
    KELMO::Str readInfoReport();

    // The mode 2 read-back of the application (pages false) or its ZAVI pages
    // through the shell (DwlOrbMode2Read.cpp).
    bVect readFlashMode2(bool pages);

    // The web drive 2: of a mode 2 controller (DwlOrbWeb.cpp). The transfers
    // take the folder's or file's path from programImage and then use it as
    // the buffer of the file being sent.
    bool formatWebDrive();
    // One attempt at writing programImage as the file name on the drive.
    bool dwlWebFile(KELMO::Str name);
    bool dwlWebSingleFile();
    bool dwlWebSite();

private:
    friend void runDwlJob(DwlOrb* engine);

    void Execute();
    // True when the transfer did what the operation asks; a failed step raises.
    bool runTransfer(bool& lastOk, bool& pagesTriedLast);
    void transferMode2Download(bool& lastOk, bool& pagesTriedLast);
    bool transferMode2File(bool pages);
    void transferUpload();
    bool transferWeb();
    void completionTexts(bool lastOk, bool pagesTriedLast, std::int64_t startMs);
    void waitForRestartedController();
    void abortedTexts();
    void endRun(int state, bool succeeded);
    void abortIfRequested();
    void saveUploadedFile(const KELMO::Str& path, const bVect& image);

    // Download mode 2 text shell (DwlOrbMode2.cpp, DwlOrbReport.cpp, ShellLink.h).
    enum class BlockOutcome { Sent, Refused, Aborted };
    // Sends data in shell blocks, each acknowledged before the next, and publishes
    // the bytes accepted per progressDivisor. Ends before a block when termination
    // is requested, or at the first refused block after tracing refusedTrace;
    // pauseMs follows each block sent.
    BlockOutcome sendFileBlocks(const bVect& data, const char* function, int pauseMs, const KELMO::Str& refusedTrace);

    KELMO::Str comPort;
    int downloadMode = 0;
    bool showReport = false;
    std::uint16_t blockSize = 0;
    bVect kernelImage;
    bVect programImage;
    int op = 0;
    std::uint32_t progressDivisor = 1;
    std::uint32_t programmedBytes = 0;

    // What the last failed mode 2 transfer reported.
    KELMO::Str failPhase;
    KELMO::Str failResult;

    std::atomic<bool> terminated{false};
    bool registered = false;

    // Download mode 1: the read-back and what the mode 1 steps share.
public:
    // Whole 512-byte blocks along the block plan, enough to hold readLength
    // bytes; 0 reads the whole plan.
    bVect readFlashMode1(std::uint32_t readLength);

private:
    // The upload's handshake and read-back of the whole plan.
    bVect extractMode1();
    // After a command that went out more than once, the controller's late
    // answers to the extra sendings are let in and dropped before the next command.
    void settleAfterResend(std::int64_t exchangeStartMs);
    // bytesDone over the divisor, never above 1000.
    void publishProgress(std::uint64_t bytesDone, std::uint32_t divisor);
    // Modes 0 and 1: a flash area the kernel's three address bytes cannot reach
    // is refused with the capacity text, before anything is erased or written.
    void requireCommandAddresses(std::uint64_t start, std::uint64_t length, const char* function);

    // The web site: names checked before anything is sent, files read whole before their attempts.
    bool webFileNameAccepted(const KELMO::Str& name, const char* function);
    bool loadFileBytes(const char* path, KELMO::Str& why);
    bool dwlWebFileAttempts(const KELMO::Str& path, const KELMO::Str& name);

    // The mode 2 read-back's steps.
    std::uint32_t readShellFileSize(const KELMO::Str& target, const KELMO::Str& name);
    bVect readShellFileBlocks(const KELMO::Str& target, std::uint32_t size);
    [[noreturn]] void uploadSizeError();
};

// Requests termination of the running engine and joins every worker thread,
// waiting at most timeoutMs (real time) in all; false when a worker is still
// running after that (its thread is then left to finish on its own).
bool shutdownDwlEngine(int timeoutMs);
// Waits at most timeoutMs (real time) for every worker thread to end, without
// asking any to stop or letting any go; false when one still runs.
bool waitForDwlEngine(int timeoutMs);

// Tests: a function the worker thread runs before the job body starts.
void setDwlJobStartHook(std::function<void()> hook);
// Tests: the next worker thread cannot be started, as when the system has none
// left; the engine's constructor then raises std::system_error.
void failNextDwlWorkerStart();

} // namespace KELMO::CTRLORB
