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
#include <QTreeWidget>

// A caption as it fits room pixels: whole when it fits, else cut at the edge it
// runs over (the left one of a right-aligned text, else the right one), the
// cut marked by an ellipsis. The control then shows the whole as its tool tip.
QString fittedCaption(const QString& text, const QFontMetrics& metrics, int room,
                      Qt::Alignment alignment);

// How wide a control may grow from where it stands: up to the nearest control
// beside it on the side it grows to, a small gap kept, or to its parent's inner
// edge. A control on its designed place (designedWidth wide) is one the design
// never shows together with it, so it is not in the way. growsLeft: the control
// keeps its right edge.
int roomBeside(const QWidget* control, int designedWidth, bool growsLeft);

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

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Sizing sizing;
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
        return fittedCaption(this->text(), this->fontMetrics(), captionRoom(), Qt::AlignLeft);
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
// progress bar would ignore them.
class TCGauge : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    void setProgress(int position);
};

// Widens a check box or radio button whose caption is longer than its designed
// width, as far as the room beside it goes: the designed widths were made for a
// narrower font than this system's. A caption longer still is cut.
void fitCaption(QAbstractButton* option);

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
