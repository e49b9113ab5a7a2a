#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

// A caption as it fits room pixels: whole when it fits, else cut at one edge,
// the cut marked by an ellipsis: at the start where the text's end matters more
// (keepEnd), else at its end. The control then shows the whole as its tool tip.
// A caption of several lines is shown on one line, its lines joined by blanks.
QString fittedCaption(const QString& text, const QFontMetrics& metrics, int room, bool keepEnd);

// How wide a control may grow from where it stands: up to the nearest shown
// control beside it on the side it grows to, a small gap kept, or to its
// parent's inner edge. Hidden controls take no room. A control on its designed
// place (designedWidth wide) is one the design never shows together with it, so
// it is not in the way. growsLeft: the control keeps its right edge.
int roomBeside(const QWidget* control, int designedWidth, bool growsLeft);

// The focus mark the window's own controls draw over what the style drew: a
// frame in the colour of a focused edit's frame, which the style's faint marks
// of some controls are not.
void drawFocusMark(QWidget* control);

// The tool tip of a control whose caption is cut: the whole caption. True when
// the event was that tool tip; a control's own tool tip goes first.
bool showWholeCaption(QWidget* control, QEvent* event, const QString& whole, const QString& shown);

// A label as the class library sizes it: an auto-sized label takes the width
// of its text (keeping its right edge when it is right-aligned), as far as the
// room beside it goes; a fixed one keeps its designed size. A text longer than
// the label is cut at its edge.
class TLabel : public QLabel {
public:
    enum class Sizing { Fixed, Auto };
    TLabel(QWidget* parent, Sizing sizing);
    void setCaption(const QString& text);
    QString caption() const { return text(); }
    // The caption as it is drawn.
    QString shownCaption() const;
    // Where the end of the caption matters more than its start (a value after
    // its name), a caption too long for the label is cut at its start.
    void setKeepEnd(bool keep) { keepEnd = keep; }
    bool keepsEnd() const { return keepEnd; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Sizing sizing;
    bool keepEnd = false;
    int designedWidth = -1; // known at the first caption
};

// What the style draws for a kind of button, and where it puts the caption.
template <typename Button> struct ButtonParts;
template <> struct ButtonParts<QCheckBox> {
    static constexpr QStyle::ControlElement look = QStyle::CE_CheckBox;
    static constexpr QStyle::SubElement caption = QStyle::SE_CheckBoxContents;
};
template <> struct ButtonParts<QRadioButton> {
    static constexpr QStyle::ControlElement look = QStyle::CE_RadioButton;
    static constexpr QStyle::SubElement caption = QStyle::SE_RadioButtonContents;
};
template <> struct ButtonParts<QPushButton> {
    static constexpr QStyle::ControlElement look = QStyle::CE_PushButton;
    static constexpr QStyle::SubElement caption = QStyle::SE_PushButtonContents;
};

// A button whose caption is cut at its edge as a label's is; text() stays the whole.
template <typename Button> class TCaptionButton : public Button {
public:
    using Button::Button;

    // The width the caption has: the style's place for it, less an icon beside it.
    int captionRoom() const {
        QStyleOptionButton option;
        this->initStyleOption(&option);
        int room =
            this->style()->subElementRect(ButtonParts<Button>::caption, &option, this).width();
        if (!option.icon.isNull()) room -= option.iconSize.width() + iconGap;
        return room;
    }
    QString shownCaption() const {
        return fittedCaption(this->text(), this->fontMetrics(), captionRoom(), false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        this->initStyleOption(&option);
        option.text = shownCaption();
        painter.drawControl(ButtonParts<Button>::look, option);
    }
    bool event(QEvent* event) override {
        return showWholeCaption(this, event, this->text(), shownCaption()) || Button::event(event);
    }

private:
    // The styles keep this much between a button's icon and its caption.
    static constexpr int iconGap = 4;
};

using TCheckBox = TCaptionButton<QCheckBox>;
using TRadioButton = TCaptionButton<QRadioButton>;
using TButton = TCaptionButton<QPushButton>;

// The progress gauge: positions outside its range are clamped, where a plain
// progress bar would ignore them. No Tab stop, but the place the keyboard's
// focus goes while an operation runs, so it shows when it has it.
class TCGauge : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    void setProgress(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A tool button that shows clearly when it has the focus.
class TToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A page control whose tabs show clearly when they have the focus: the mark
// goes around the current tab.
class TPageControl : public QTabWidget {
public:
    explicit TPageControl(QWidget* parent);
};

// Widens a check box or radio button whose caption is longer than its designed
// width, as far as the room beside it goes: the designed widths were made for a
// narrower font than this system's. A caption longer still is cut.
void fitCaption(QAbstractButton* option);

// Widens each push button whose caption is longer than its designed width, to
// both sides of its designed centre, as far as the room around it goes: the gap
// to a push button beside it is shared half and half. A caption longer still is cut.
void fitButtons(const QList<TButton*>& buttons);

// A group box drawn as the class library draws it: the caption sits in the
// frame line, so the designed tops of the controls inside leave room for it.
class TGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
    QString shownCaption() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The caption's place in the frame line.
    QRect captionPlace(const QString& caption) const;
};

// A list that shows its focus by its frame: without a current row its rows show none.
class TListView : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
