#pragma once

#include "foundation/Str.h"

#include "ColorValue.h"

#include <vector>

// One colour of the ZAVI pages' colour list.
struct ZaviColorEntry {
    KELMO::Str name;
    int idx = 0;
    TColor color = 0;
};

// The colour list, kept sorted by ascending index.
using ZaviColorList = std::vector<ZaviColorEntry>;

// The colour of the entry with the index, found by a binary search over the
// list sorted by index; 0 when there is none.
TColor colorByIdx(const ZaviColorList& list, int idx);

// The index of the first entry whose name equals the name ignoring ASCII case;
// 0 when there is none.
int idxByName(const ZaviColorList& list, const KELMO::Str& name);
