#include "PathEdit.h"

#include "app/QtText.h"

void TPathEdit::setPath(const KELMO::Str& bytes) {
    // Kept first: a handler of the text's change reads the path.
    kept = bytes;
    setText(toQ(bytes));
}

KELMO::Str TPathEdit::path() const {
    const QString shown = text();
    return shown == toQ(kept) ? kept : fromQ(shown);
}
