#pragma once

#include "AdvGridRowDlg.h"

#include "app/core/ColorZavi.h"

class QFrame;

// A ZAVI colour: a swatch on a panel, always visible at the left of the value
// cell, with the value text after it, and the edit and "..." button beside the
// swatch while the row is current. The swatch shows the colour named by the
// value text; after the button's action, the colour whose index the value text
// holds.
class AdvGridRowColor : public AdvGridRowDlg {
public:
    AdvGridRowColor(KELMO::Str keyName, KELMO::Str caption, KELMO::Str value, ZaviColorList colors,
                    bool readOnly = false);
    ~AdvGridRowColor() override;
    // Blanks before the value text leave room for the swatch.
    KELMO::Str displayText() const override;
    void placeEditor(const QRect& valueCell) override;
    // The swatch's colour.
    TColor swatch() const { return swatchColor; }

protected:
    void showValue() override;
    void clickButton() override;
    void attached() override;

private:
    void setSwatch(TColor color);

    const ZaviColorList colors;
    QFrame* panel = nullptr;
    QFrame* shape = nullptr;
    TColor swatchColor = 0;
};
