/*
 * Finds a colour by index, halving a sorted list, or an index by name, scanning from the front.
 */
#include "ColorZavi.h"

TColor colorByIdx(const ZaviColorList& list, int idx) {
    int low = 0;
    // An empty list gives -1, and the loop never runs.
    int high = static_cast<int>(list.size()) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const ZaviColorEntry& entry = list[static_cast<std::size_t>(middle)];
        if (entry.idx == idx) return entry.color;
        if (entry.idx < idx)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // Also the value of clBlack, so a caller cannot tell a miss from black.
    return 0;
}

int idxByName(const ZaviColorList& list, const KELMO::Str& name) {
    const KELMO::Str wanted = name.toLower();
    for (const ZaviColorEntry& entry : list)
        if (entry.name.toLower() == wanted) return entry.idx;
    return 0;
}
