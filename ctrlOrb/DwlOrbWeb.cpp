#include "DwlOrb.h"

#include "foundation/ClassLibrary.h"
#include "EngineLog.h"
#include "EngineTexts.h"
#include "ShellLink.h"
#include "SuiteConstants.h"
#include "WebSiteFiles.h"
#include "foundation/FileExists.h"
#include "platform/RegularFile.h"
#include "texts/Commonlangstr.h"

#include <system_error>

namespace KELMO::CTRLORB {

namespace {

const char* const webFileFunction = "DwlOrb::dwlWebFile";
const char* const singleFileFunction = "DwlOrb::dwlWebSingleFile";
const char* const siteFunction = "DwlOrb::dwlWebSite";

constexpr int promptTries = 3;

// The shell is called with a break until its prompt shows; received keeps what
// came for the later waits of the same operation. false: nothing may be sent.
bool awaitPrompt(DwlLink& link, KELMO::Str& received) {
    received.clear();
    link.flushRx();
    for (int i = 0; i < promptTries; ++i) {
        link.setBreak(true);
        if (waitText(link, received, 3, "kolv terminal", 100)) return true;
    }
    return false;
}

// The path the window put in the program image, byte for byte.
KELMO::Str pathText(const bVect& image) { return std::string(image.begin(), image.end()); }

// A name as the trace shows it: control bytes would break the trace's lines.
KELMO::Str traceable(const KELMO::Str& name) {
    KELMO::Str shown = name;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

} // namespace

bool DwlOrb::formatWebDrive() {
    KELMO::Str received;
    if (!awaitPrompt(*this, received)) return false;
    sendShellText(*this, "format 2\r\n");
    return waitText(*this, received, 5, "format ok", 500);
}

bool DwlOrb::dwlWebFile(KELMO::Str name) {
    KELMO::Str received;
    if (!awaitPrompt(*this, received)) return false;
    sendShellText(*this, "snd 2:" + name + "\r\n");
    const auto size = static_cast<std::uint32_t>(programImage.size());
    progressDivisor = size / 1000 > 0 ? size / 1000 : 1;
    dwlPhaseText = STR_MSG_STARTING_PROGRAM_DOWNLOAD;
    KELMO::Str start = "Write <" + name + "> size kb ";
    start += size / 1024;
    start += ", byte ";
    start += size;
    start += " - #";
    start += dwlRetryCount.load();
    DWL_LOG(webFileFunction, start);
    dwlDetailText = name;
    engineSleep(200);

    const BlockOutcome outcome = sendFileBlocks(programImage, webFileFunction, 0, STR_MSG_WRITE_CMD_ERROR);
    // The shell ends the file itself once no more bytes come, and says so.
    const bool closed = waitText(*this, received, 24, "file transfer closed\r\n", 500);
    if (outcome == BlockOutcome::Aborted) {
        setBreak(true);
        throw Abort{};
    }
    if (outcome == BlockOutcome::Refused || !closed) {
        dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + STR_MSG_BAD_RESPONSE;
        dwlResultText = STR_MSG_BAD_RESPONSE;
        if (!closed) DWL_LOG(webFileFunction, STR_MSG_BAD_RESPONSE);
        return false;
    }
    dwlPhaseText = STR_MSG_END_DOWNLOAD;
    return true;
}

// Names reach the shell unquoted: one the controller's drive would not take, or
// that would end the command early, refuses the whole operation before anything is sent.
bool DwlOrb::webFileNameAccepted(const KELMO::Str& name, const char* function) {
    const WebNameFault fault = webFileNameFault(name);
    if (fault == WebNameFault::None) return true;
    const char* why = fault == WebNameFault::TooLong ? "more than 24 bytes" : "a byte the controller's drive refuses";
    DWL_LOG(function, "Web file name <" + traceable(name) + "> refused: " + why);
    dwlDetailText = name;
    return false;
}

bool DwlOrb::loadFileBytes(const char* path, KELMO::Str& why) {
    // Only a regular file is read: a FIFO or device put in its place would block the reading or never end.
    std::string bytes;
    if (std::error_code error; !platform::readRegularFile(path, bytes, error)) {
        why = error.message();
        return false;
    }
    programImage.assign(bytes.begin(), bytes.end());
    return true;
}

// Up to three attempts; the file is read once, and one that cannot be read
// whole is never announced: no other bytes may go out under its name.
bool DwlOrb::dwlWebFileAttempts(const KELMO::Str& path, const KELMO::Str& name) {
    dwlRetryCount.store(1);
    KELMO::Str why;
    if (!loadFileBytes(path.c_str(), why)) {
        DWL_LOG(webFileFunction, "Cannot read <" + traceable(name) + ">: " + why);
        dwlDetailText = name;
        return false;
    }
    bool ok = false;
    while (!ok && dwlRetryCount.load() <= 3 && !portLost()) {
        ok = dwlWebFile(name);
        setBreak(true);
        if (!ok) {
            dwlRetryCount.fetch_add(1);
            engineSleep(100);
        }
    }
    return ok;
}

bool DwlOrb::dwlWebSingleFile() {
    const KELMO::Str path = pathText(programImage);
    setBaud(shellBaud);
    // A FIFO, device or folder counts as missing: it is never opened.
    if (!KELMO::fileExists(path)) return false;
    const KELMO::Str name = ExtractFileName(path);
    if (!webFileNameAccepted(name, singleFileFunction)) return false;
    return dwlWebFileAttempts(path, name);
}

bool DwlOrb::dwlWebSite() {
    const bool sendAll = readFlag(param("UseRemoteDwlFiles"));
    const KELMO::Str folder = IncludeTrailingPathDelimiter(pathText(programImage));
    setBaud(shellBaud);
    std::vector<KELMO::Str> names;
    const KELMO::Str loadPage = KELMO::Str(WEB_LOAD_PAGE).toLower();
    for (const KELMO::Str& name : webSiteFileNames(folder))
        if (sendAll || name.toLower() != loadPage) names.push_back(name);
    // Every name is checked before the erase: a refused one leaves the drive as it was.
    for (const KELMO::Str& name : names)
        if (!webFileNameAccepted(name, siteFunction)) return false;

    const bool erased = formatWebDrive();
    setBreak(true);
    if (!erased) return false;
    for (const KELMO::Str& name : names)
        if (!dwlWebFileAttempts(folder + name, name)) return false;
    return true;
}

} // namespace KELMO::CTRLORB
