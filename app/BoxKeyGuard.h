#pragma once

class QWidget;

// A box that opens while the user is typing must not take a key meant for what
// was there before it: a hurried second Return would answer it unread, and a
// key held down would answer it by its repeats. The box takes a key press only
// once it has been shown for boxKeyDelayMs, on the program's clock, and only a
// press that follows a real release of that key: never a key held down since
// before it opened, however its repeats come (marked by Qt, or as the X
// server's release and press at one moment). The guard lives as long as the box.
void acceptDeliberateKeysOnly(QWidget* box);

inline constexpr int boxKeyDelayMs = 500;
