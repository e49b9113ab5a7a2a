/*
 * Joins byte buffers in place.
 */
#include "Bytes.h"

namespace KELMO {

bVect& appendBytes(bVect& dst, const bVect& src) {
    if (&dst == &src) {
        // Inserting a vector's own range into itself is undefined, so a self-append reads from a
        // copy.
        const bVect copy(src);
        dst.insert(dst.end(), copy.begin(), copy.end());
    } else {
        dst.insert(dst.end(), src.begin(), src.end());
    }
    return dst;
}

} // namespace KELMO
