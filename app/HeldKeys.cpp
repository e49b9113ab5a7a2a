/*
 * Asks the X server which keys are down and turns its bit map into a list of key codes.
 */
#include "HeldKeys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

std::optional<std::vector<std::uint32_t>> keysHeldDown() {
    // Null on a platform other than X11, which ends in nullopt, not in an empty list.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return std::nullopt;
    const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
    if (!keymap) return std::nullopt;
    // Filled in ascending order; code 38, for example, is bit 6 of byte 4.
    std::vector<std::uint32_t> held;
    // One bit a key code, the lowest bit of the first byte for code 0.
    for (std::uint32_t code = 0; code < 8 * sizeof keymap->keys; ++code)
        if (keymap->keys[code / 8] & (1u << (code % 8))) held.push_back(code);
    return held;
}
