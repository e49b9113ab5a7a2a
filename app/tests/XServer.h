#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_support {

// A virtual X server of the test's own (Xvfb), for programs that must run on a
// real windowing system, and the one thing a window manager does that the tests
// need: closing a window as its close button does, by asking the program
// (WM_DELETE_WINDOW), which then closes it the way it closes any window; or a
// window manager of its own.
class XServer {
public:
    XServer() {
        int ready[2];
        // Neither end is inherited but as descriptor 3.
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        // It writes the number of a free display to descriptor 3 once it takes clients.
        pid = spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"}, environ, ready[1]);
        ::close(ready[1]);
        if (pid < 0) {
            ::close(ready[0]);
            return;
        }
        std::string number;
        char c;
        while (::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (number.empty()) return;
        name = ":" + number;
        connection = xcb_connect(name.c_str(), nullptr);
        if (xcb_connection_has_error(connection)) name.clear();
    }
    ~XServer() {
        stop(windowManager);
        if (connection) xcb_disconnect(connection);
        stop(pid);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":n", or "" when the server did not start (Xvfb missing).
    const std::string& display() const { return name; }

    // Starts a window manager (openbox) on the server, as a desktop has one: it
    // gives the focus to the window that opens. False when none runs.
    bool startWindowManager() {
        if (name.empty()) return false;
        std::vector<std::string> variables{"DISPLAY=" + name};
        for (char** variable = environ; *variable; ++variable)
            if (std::strncmp(*variable, "DISPLAY=", 8) != 0) variables.emplace_back(*variable);
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        windowManager = spawn({"openbox", "--sm-disable"}, environment.data(), -1);
        if (windowManager < 0) return false;
        // Running once it names itself on the root window.
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        for (int i = 0; i < 1000; ++i) {
            const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root(), check, XCB_ATOM_WINDOW, 0, 1), nullptr));
            if (property && xcb_get_property_value_length(property.get()) > 0) return true;
            if (::waitpid(windowManager, nullptr, WNOHANG) == windowManager) {
                windowManager = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // A window of another program, shown.
    xcb_window_t showWindow() {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root(), 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection, window);
        // A window manager shows it once it has framed it.
        for (int i = 0; i < 1000; ++i) {
            const Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return window;
    }

    // The keyboard goes to the window, as when the user clicks into it.
    void focus(xcb_window_t window) {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        // A round trip: the server has handled the request before it answers.
        const Reply<xcb_get_input_focus_reply_t> focused(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    // The shown top-level windows that can be asked to close.
    std::vector<xcb_window_t> closableWindows() {
        std::vector<xcb_window_t> found;
        if (name.empty()) return found;
        const xcb_atom_t protocols = atom("WM_PROTOCOLS");
        const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root()), nullptr));
        if (!tree) return found;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, children[i], protocols, XCB_ATOM_ATOM, 0, 32), nullptr));
            if (!property || property->format != 32) continue;
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(property.get()));
            const int count = xcb_get_property_value_length(property.get()) / 4;
            for (int a = 0; a < count; ++a)
                if (atoms[a] == deleteWindow) found.push_back(children[i]);
        }
        return found;
    }

    // Asks the window to close, as a window manager does when the user clicks its close button.
    void close(xcb_window_t window) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
    }

private:
    template <typename T> struct FreeReply {
        void operator()(T* reply) const { std::free(reply); }
    };
    template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

    // A program with its output dropped; readyFd, where not -1, becomes its descriptor 3.
    static pid_t spawn(std::vector<std::string> arguments, char** environment, int readyFd) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (readyFd >= 0) posix_spawn_file_actions_adddup2(&actions, readyFd, 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t started = -1;
        if (posix_spawnp(&started, argv[0], &actions, nullptr, argv.data(), environment) != 0) started = -1;
        posix_spawn_file_actions_destroy(&actions);
        return started;
    }

    static void stop(pid_t process) {
        if (process <= 0) return;
        ::kill(process, SIGTERM);
        ::waitpid(process, nullptr, 0);
    }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root; }

    xcb_atom_t atom(const char* atomName) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(atomName)), atomName),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    pid_t pid = -1;
    pid_t windowManager = -1;
    std::string name;
    xcb_connection_t* connection = nullptr;
};

} // namespace testing_support
