#pragma once

#include "AdvGridRow.h"

class QDateTimeEdit;

// The rows with a date or time picker: the picker reads the value text in its
// display format, and the value cell shows the picker's text.
class AdvGridRowPicker : public AdvGridRow {
public:
    using AdvGridRow::AdvGridRow;
    void editorChanged() override;
    KELMO::Str displayText() const override;

protected:
    QDateTimeEdit* picker = nullptr;

private:
    friend class TAdvStrGrid;
    void attach(QDateTimeEdit* control);
};

// A date, written "yyyy-MM-dd".
class AdvGridRowDate : public AdvGridRowPicker {
public:
    using AdvGridRowPicker::AdvGridRowPicker;
    static constexpr const char* format = "yyyy-MM-dd";

protected:
    void showValue() override;
};

// A time of day, written "HH:mm:ss".
class AdvGridRowTime : public AdvGridRowPicker {
public:
    using AdvGridRowPicker::AdvGridRowPicker;
    static constexpr const char* format = "HH:mm:ss";

protected:
    void showValue() override;
};
