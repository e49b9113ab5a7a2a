#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

// A label as the class library sizes it: an auto-sized label takes the width
// of its text (keeping its right edge when it is right-aligned); a fixed one
// keeps its designed size and cuts a longer text at its edge.
class TLabel : public QLabel {
public:
    enum class Sizing { Fixed, Auto };
    TLabel(QWidget* parent, Sizing sizing);
    void setCaption(const QString& text);
    QString caption() const { return text(); }

private:
    Sizing sizing;
};

// The progress gauge: positions outside its range are clamped, where a plain
// progress bar would ignore them.
class TCGauge : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    void setProgress(int position);
};

// Widens a check box or radio button whose caption is longer than its designed
// width: the designed widths were made for a narrower font than this system's.
void fitCaption(QAbstractButton* option);

// A group box drawn as the class library draws it: the caption sits in the
// frame line, so the designed tops of the controls inside leave room for it.
class TGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};
