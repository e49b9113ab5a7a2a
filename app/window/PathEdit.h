#pragma once

#include "foundation/Str.h"

#include <QLineEdit>

// An edit that holds a path. A path put in by the program keeps its bytes while
// the edit shows it: a name that is not valid UTF-8 shows with U+FFFD, and the
// bytes, not the text shown, are the path. Once the user changes the text, the
// text is the path.
class TPathEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    void setPath(const KELMO::Str& bytes);
    KELMO::Str path() const;

private:
    KELMO::Str kept;
};
