#include "DwlOrb.h"

#include "foundation/ClassLibrary.h"
#include "texts/Commonlangstr.h"
#include "EngineLog.h"
#include "EngineTexts.h"
#include "ShellLink.h"
#include "SuiteConstants.h"
#include "UploadFile.h"

#include <exception>

namespace KELMO::CTRLORB {

namespace {
const char* const jobFunction = "DwlOrb::Execute";
} // namespace

bool DwlOrb::runTransfer(bool& lastOk, bool& pagesTriedLast) {
    const bool download = op == DwlOp::Download || op == DwlOp::DownloadZavi;
    if (download && downloadMode == 2) {
        transferMode2Download(lastOk, pagesTriedLast);
        // A pages operation without pages sent nothing: lastOk is still false then.
        return lastOk;
    }
    if (download && downloadMode == 1) {
        DWL_LOG(jobFunction, "Try Download Kernel...");
        dwlKernelMode1();
        DWL_LOG(jobFunction, "Try Download Program... ");
        dwlProgMode1();
        if (readFlag(param("ExecFlashCheck"))) checkFlashWithProgDwl_Mode1();
        return true;
    }
    if (download && downloadMode == 0) {
        DWL_LOG(jobFunction, "Try Download Kernel...");
        dwlKernel();
        DWL_LOG(jobFunction, "Try Download Program... ");
        dwlProg();
        dwlProgress.store(1000); // the whole, whatever the divisor left of the last step
        return true;
    }
    if (op == DwlOp::Upload) {
        transferUpload();
        return true;
    }
    // The job refused a web site outside mode 2 before it opened the port.
    if (op == DwlOp::DownloadWeb) return transferWeb();
    // Any other operation or mode sends nothing.
    return false;
}

// One mode 2 file, attempted again while the attempt counter allows and the port is there.
bool DwlOrb::transferMode2File(bool pages) {
    bool ok = false;
    do {
        dwlProgress.store(0);
        failPhase.clear();
        failResult.clear();
        ok = dwlProgMode2(pages, failPhase, failResult);
    } while (!ok && dwlRetryCount.load() <= 3 && !portLost());
    if (!ok) {
        failPhase = withPortLoss(failPhase);
        failResult = withPortLoss(failResult);
    }
    return ok;
}

void DwlOrb::transferMode2Download(bool& lastOk, bool& pagesTriedLast) {
    DWL_LOG(jobFunction, "Try Download ZAVI... ");
    const KELMO::Str pages = " (" + KELMO::STR_ZAVI_PAGES + ")";
    if (!kernelImage.empty()) {
        pagesTriedLast = true;
        lastOk = transferMode2File(true);
        if (lastOk) {
            dwlProgress.store(1000);
            dwlResultText = STR_MSG_DOWNLOAD_OK + pages;
            dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + STR_MSG_DOWNLOAD_OK + pages;
        } else {
            dwlProgress.store(0);
            dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + STR_MSG_FILE_TRANSFER_ERROR + pages;
            dwlResultText = STR_MSG_FILE_TRANSFER_ERROR + pages;
            if (!failPhase.empty()) dwlPhaseText = failPhase;
            if (!failResult.empty()) dwlResultText = failResult;
        }
    }
    if (op == DwlOp::Download && dwlRetryCount.load() <= 3 && !portLost()) {
        DWL_LOG(jobFunction, "Try Download Program... ");
        pagesTriedLast = false;
        lastOk = transferMode2File(false);
    }
}

void DwlOrb::transferUpload() {
    // Only modes 1 and 2 get here: the job refused an upload of any other mode first.
    if (downloadMode == 1) {
        DWL_LOG(jobFunction, "Try Extabiling connection and download kernel... ");
        dwlKernelMode1();
    }
    DWL_LOG(jobFunction, "Try Reading Program... ");
    dwlProgress.store(0);
    const bVect image = dwlProgExtractFromController(false);
    // An upload asked to stop writes no file, so nothing is written before the
    // last read: a stop during the pages leaves the application file as it was too.
    bVect pagesImage;
    std::exception_ptr pagesFailure;
    if (downloadMode == 2) {
        dwlProgress.store(0);
        try {
            pagesImage = dwlProgExtractFromController(true);
        } catch (const Abort&) {
            throw;
        } catch (...) {
            // Pages that cannot be read fail the upload after the application is written, as ever.
            pagesFailure = std::current_exception();
        }
    }
    abortIfRequested();
    const KELMO::Str path = param("prgPath");
    saveUploadedFile(path, image);
    if (pagesFailure) std::rethrow_exception(pagesFailure);
    if (downloadMode == 2) saveUploadedFile(ChangeFileExt(path, EXT_PXDE), pagesImage);
}

bVect DwlOrb::dwlProgExtractFromController(bool pages) {
    engineSleep(50);
    dwlPhaseText = STR_MSG_START_READING_FLASH;
    // Download modes other than 1 and 2 have no upload: nothing is exchanged.
    bVect data;
    if (downloadMode == 1) data = extractMode1();
    if (downloadMode == 2) data = readFlashMode2(pages);
    engineSleep(10);
    return data;
}

void DwlOrb::saveUploadedFile(const KELMO::Str& path, const bVect& image) {
    if (KELMO::Str why; !writeFileWhole(path, image, why))
        DWL_DEVICE_ERROR(jobFunction, STR_MSG_UPLOADING_ERROR + ": " + path + ": " + why);
}

bool DwlOrb::transferWeb() {
    if (readFlag(param("OnlyFormat_WEB"))) {
        setBaud(shellBaud);
        const bool ok = formatWebDrive();
        setBreak(true);
        if (ok) {
            dwlProgress.store(1000);
            dwlResultText = KELMO::Str("Erase OK!");
            dwlPhaseText = KELMO::STR_MSG_FINISHED + ": Erase OK!";
        } else {
            dwlProgress.store(0);
            dwlResultText = withPortLoss(STR_MSG_ERASE_ERROR);
            dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + withPortLoss(STR_MSG_ERASE_ERROR);
        }
        return ok;
    }
    bool ok;
    if (readFlag(param("DwlSingleFile_WEB"))) {
        DWL_LOG(jobFunction, "Try Download Web File... ");
        ok = dwlWebSingleFile();
    } else {
        DWL_LOG(jobFunction, "Try Download WebSite... ");
        ok = dwlWebSite();
    }
    if (ok) {
        dwlProgress.store(1000);
        dwlResultText = STR_MSG_DOWNLOAD_OK;
        dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + STR_MSG_DOWNLOAD_OK;
    } else {
        dwlProgress.store(0);
        dwlResultText = withPortLoss(STR_MSG_FILE_TRANSFER_ERROR);
        dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + withPortLoss(STR_MSG_FILE_TRANSFER_ERROR);
    }
    return ok;
}

void DwlOrb::waitForRestartedController() {
    dwlProgress.store(0);
    progressDivisor = 22;
    dwlPhaseText = STR_MSG_PROGRAMMING_DEVICE + "...";
    StringList list;
    listUsbDrives(list);
    int idx = findMakerDrive(&list);
    int n = 0;
    while (!isOpen() && idx < 0 && n < 25) {
        try {
            open(comPort);
        } catch (...) {
            // The controller is still restarting.
        }
        list.clear();
        listUsbDrives(list);
        pump();
        idx = findMakerDrive(&list);
        if (!isOpen() && idx < 0) {
            engineSleep(800);
            ++n;
        }
        dwlProgress.fetch_add(22);
    }
    dwlProgress.fetch_add(22 * (25 - n));
    if (isOpen()) {
        dwlPhaseText = STR_MSG_GENERATING_REPORT + "...";
        readInfoReport();
        close();
        dwlProgress.store(1000);
        dwlPhaseText = STR_MSG_PROGRAMMATION_END;
    } else if (idx >= 0) {
        dwlProgress.store(1000);
        dwlPhaseText = STR_MSG_PROGRAMMATION_END;
    } else {
        dwlPhaseText = STR_MSG_GENERATION_REPORT_ERROR;
        close();
    }
}

} // namespace KELMO::CTRLORB
