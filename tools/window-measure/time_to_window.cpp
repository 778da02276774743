// time_to_window CAPTION PROGRAM [ARG...]
// Starts PROGRAM and prints the milliseconds from just before its start until a top-level
// window whose caption contains CAPTION is mapped on the X server of $DISPLAY; then ends the
// program with SIGTERM and waits for it. Exits 1 when the program ends first or no window
// appears within 10 seconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

bool CaptionContains(Display* display, Window window, const char* caption) {
    char* name = nullptr;
    const bool found = XFetchName(display, window, &name) != 0 && name != nullptr &&
                       std::strstr(name, caption) != nullptr;
    if (name != nullptr) {
        XFree(name);
    }
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: time_to_window CAPTION PROGRAM [ARG...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "time_to_window: cannot open the display\n");
        return 2;
    }
    // With a window manager the client window is mapped inside its frame, which is what the
    // root sees; the caption may come with the frame's child, so both are looked at.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int result = 1;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (Clock::now() - start < std::chrono::seconds(10)) {
        if (XPending(display) == 0) {
            if (waitpid(child, nullptr, WNOHANG) == child) {
                std::fprintf(stderr, "time_to_window: %s ended without a window\n", argv[2]);
                XCloseDisplay(display);
                return 1;
            }
            poll(&connection, 1, 5);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify) {
            continue;
        }
        bool match = CaptionContains(display, event.xmap.window, argv[1]);
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!match && XQueryTree(display, event.xmap.window, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !match; ++i) {
                match = CaptionContains(display, children[i], argv[1]);
            }
            if (children != nullptr) {
                XFree(children);
            }
        }
        if (match) {
            const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start);
            std::printf("%.1f\n", elapsed.count());
            result = 0;
            break;
        }
    }
    if (result != 0) {
        std::fprintf(stderr, "time_to_window: no window \"%s\" within 10 s\n", argv[1]);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return result;
}
