#pragma once

// The form's sizes are designed as outer sizes on the platform the design comes
// from: caption bar and borders included. Here the window manager puts its own
// frame around the client area, so the client area is the designed size less
// the design platform's frame, and the controls keep the margins the design
// shows. The figures are the standard ones of that platform's default theme at
// 96 pixels per inch: a caption bar of 22 pixels; a sizeable border of 8 pixels
// a side (a frame of 4 and a padding of 4); a dialog border of 3 pixels a side.
struct DesignFrame {
    int caption;
    int border; // on each side

    constexpr int clientWidth(int outerWidth) const { return outerWidth - 2 * border; }
    constexpr int clientHeight(int outerHeight) const { return outerHeight - caption - 2 * border; }
};

inline constexpr DesignFrame sizeableFrame{22, 8};
inline constexpr DesignFrame dialogFrame{22, 3};
