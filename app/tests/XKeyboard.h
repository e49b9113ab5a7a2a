#pragma once

#include <xcb/xcb.h>
// The header names a member "explicit", which C++ takes for its keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace testing_support {

// The keyboard of an X server as a person uses it: keys go down and up through
// the server's test extension, and the server repeats a key held down as it
// repeats a real one, at the rate the test sets.
class XKeyboard {
public:
    explicit XKeyboard(const std::string& display) : connection(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection)) return;
        const Reply<xcb_xkb_use_extension_reply_t> xkb(xcb_xkb_use_extension_reply(
            connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
        const Reply<xcb_test_get_version_reply_t> test(xcb_test_get_version_reply(
            connection, xcb_test_get_version(connection, XCB_TEST_MAJOR_VERSION, XCB_TEST_MINOR_VERSION), nullptr));
        usable = xkb && xkb->supported && test;
    }
    ~XKeyboard() { xcb_disconnect(connection); }
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    // Whether the server has the extensions the keyboard needs.
    bool ready() const { return usable; }

    // A key held down repeats after delayMs, every intervalMs.
    bool setRepeat(std::uint16_t delayMs, std::uint16_t intervalMs) {
        const std::uint8_t noPerKeyChange[32] = {};
        const std::uint32_t repeat = XCB_XKB_BOOL_CTRL_REPEAT_KEYS;
        const std::uint32_t enabled = XCB_XKB_CONTROL_CONTROLS_ENABLED;
        // The repeat on, and its delay and interval.
        const xcb_void_cookie_t set = xcb_xkb_set_controls_checked(
            connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, repeat, repeat,
            repeat | enabled, delayMs, intervalMs,
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, noPerKeyChange);
        const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(connection, set), &std::free);
        return !error;
    }

    // The key that types the key symbol without a modifier; 0 when none does.
    xcb_keycode_t keyFor(xcb_keysym_t symbol) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr));
        if (!mapping) return 0;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int key = 0; key < count; ++key)
            if (symbols[key * mapping->keysyms_per_keycode] == symbol)
                return static_cast<xcb_keycode_t>(setup->min_keycode + key);
        return 0;
    }

    // The key goes down or up; the server has taken it when the call returns.
    void press(xcb_keycode_t key) { fake(XCB_KEY_PRESS, key); }
    void release(xcb_keycode_t key) { fake(XCB_KEY_RELEASE, key); }

private:
    template <typename T> struct FreeReply {
        void operator()(T* reply) const { std::free(reply); }
    };
    template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

    void fake(std::uint8_t type, xcb_keycode_t key) {
        xcb_test_fake_input(connection, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // A round trip: the server has handled the request before it answers.
        const Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    xcb_connection_t* connection;
    bool usable = false;
};

} // namespace testing_support
