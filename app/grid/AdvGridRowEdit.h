#pragma once

#include "AdvGridRow.h"

#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

// A row edited in a single-line edit.
class AdvGridRowEdit : public AdvGridRow {
public:
    using AdvGridRow::AdvGridRow;
    void editorChanged() override;

protected:
    void showValue() override;
    // Takes the edit and sends its changes to editorChanged.
    void linkEdit(QLineEdit* control);

    QLineEdit* edit = nullptr;

private:
    friend class TAdvStrGrid;
    void attach(QLineEdit* control);
};

// A row edited in a masked edit; the mask is written as QLineEdit's input mask.
class AdvGridRowMaskEdit : public AdvGridRowEdit {
public:
    AdvGridRowMaskEdit(KELMO::Str keyName, KELMO::Str caption, KELMO::Str value, KELMO::Str mask,
                       bool readOnly = false);
    const KELMO::Str mask;
};

// A row edited in a numeric spin edit; its value text is a number with a "."
// for the decimal point, with as many decimals as the row has.
class AdvGridRowSpin : public AdvGridRow {
public:
    struct Range {
        double increment = 1;
        int decimals = 0;
        double minimum = 0;
        double maximum = 100;
    };
    AdvGridRowSpin(KELMO::Str keyName, KELMO::Str caption, KELMO::Str value, Range range,
                   bool readOnly = false);
    void editorChanged() override;
    const Range range;

protected:
    void showValue() override;

private:
    friend class TAdvStrGrid;
    void attach(QDoubleSpinBox* control);

    QDoubleSpinBox* spin = nullptr;
};

// A row whose value is chosen from a drop-down list.
class AdvGridRowCombo : public AdvGridRow {
public:
    AdvGridRowCombo(KELMO::Str keyName, KELMO::Str caption, KELMO::Str value,
                    std::vector<KELMO::Str> items, bool readOnly = false);
    void editorChanged() override;
    const std::vector<KELMO::Str> items;

protected:
    void showValue() override;

private:
    friend class TAdvStrGrid;
    void attach(QComboBox* control);

    QComboBox* combo = nullptr;
};
