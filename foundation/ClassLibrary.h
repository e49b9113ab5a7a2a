#pragma once

#include "foundation/Str.h"

#include <cstdint>

namespace KELMO {

// The class library's strict number conversion: optional leading blanks and
// sign, then decimal digits (or hexadecimal after "$" or "0x"), nothing else,
// within 32 bits. Anything else raises platform::PlatformError, which is not a
// standard exception.
int StrToInt(const KELMO::Str& text);
// The same reading, with fallback in place of the error.
int StrToIntDef(const KELMO::Str& text, int fallback);

// The class library's rule: the extension is the text from the last "." that
// follows the last "/"; it is replaced, or ext is appended when there is none.
KELMO::Str ChangeFileExt(const KELMO::Str& path, const KELMO::Str& ext);
// The extension by the same rule, its "." included; "" when there is none.
KELMO::Str ExtractFileExt(const KELMO::Str& path);
// The file-name part: the text after the last "/".
KELMO::Str ExtractFileName(const KELMO::Str& path);
// The path with a "/" appended unless it ends in one already.
KELMO::Str IncludeTrailingPathDelimiter(const KELMO::Str& path);

// Minute and second fields of an elapsed time (hours dropped, as the class
// library's time decoding gives them).
struct ElapsedFields {
    int minutes;
    int seconds;
};
ElapsedFields decodeElapsed(std::int64_t elapsedMs);

} // namespace KELMO
