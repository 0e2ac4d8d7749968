// SPDX-License-Identifier: GPL-3.0-or-later
// Another X client that destroys a window it does not own: destroy_window ID.
#include <X11/Xlib.h>

#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    XDestroyWindow(display, Window(std::strtoul(argv[1], nullptr, 0)));
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
