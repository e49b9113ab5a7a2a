#pragma once

#include "AdvGridRow.h"

class QCheckBox;

// A row with a check box, always visible over its value cell: checked when the
// value text is "1". A press on the box toggles it ("1" or "0" through
// setValue); when the row is not current it also becomes current.
class AdvGridRowChk : public AdvGridRow {
public:
    using AdvGridRow::AdvGridRow;
    void editorChanged() override;
    // The box stays visible when the row is not current.
    void showEditor(bool show) override;
    bool checked() const { return value() == "1"; }

protected:
    void showValue() override;

private:
    friend class TAdvStrGrid;
    void attach(QCheckBox* control);

    QCheckBox* box = nullptr;
};
