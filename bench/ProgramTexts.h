#pragma once

#include "foundation/AppFolder.h"
#include "foundation/Language.h"
#include "platform/PlatformError.h"
#include "texts/Commonlangstr.h"

#include <cstdio>
#include <filesystem>

namespace bench {

// The program's own texts in place of their ids ("Download OK!", not
// "STR_MSG_DOWNLOAD_OK"), for as long as the object lives: the build's demo
// translations, beside the bench's folder as beside the program's
// (build/<type>/Language/Language.db). Without them the texts show their ids,
// and standard error says so.
class ProgramTexts {
public:
    ProgramTexts() {
        const KELMO::Str path =
            KELMO::appRelativePath(KELMO::getAppDir(), "../Language/Language.db");
        try {
            KELMO::createLanguageDB(englishFallback, path, "Eng");
            KELMO::translateCommonTexts();
        } catch (const platform::PlatformError& e) {
            std::fprintf(stderr, "%s; the texts show their ids\n", e.message().c_str());
            return;
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path.c_str(), ec))
            std::fprintf(stderr, "%s: not found; the texts show their ids\n", path.c_str());
    }
    ~ProgramTexts() { KELMO::deleteLanguageDB(); }
    ProgramTexts(const ProgramTexts&) = delete;
    ProgramTexts& operator=(const ProgramTexts&) = delete;

private:
    static constexpr int englishFallback = 1; // a blank translation shows the English text
};

} // namespace bench
