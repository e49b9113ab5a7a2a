#pragma once

class QWidget;

// A box that opens while the user is typing must not take a key meant for what
// was there before it: a hurried second Return would answer it unread. The box
// takes key presses only once it has been shown for boxKeyDelayMs, on the
// program's clock, and never the repeats of a key held down since before.
// The guard lives as long as the box.
void acceptDeliberateKeysOnly(QWidget* box);

inline constexpr int boxKeyDelayMs = 500;
