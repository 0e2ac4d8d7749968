// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/x11_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <unistd.h>

namespace {

void (*on_loss)(const char *why) = nullptr;
std::atomic<bool> told{false};
std::atomic<bool> gone{false};

void tell(const char *why) {
    if (!told.exchange(true) && on_loss != nullptr) on_loss(why);
}

// A request on a window or drawable that is no more: another client
// destroyed it. Other errors of the requests SDL makes are passed over,
// as SDL itself passes over those it expects.
int on_error(Display *, XErrorEvent *error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        tell("the window was destroyed by another X client");
    return 0;
}

int on_io_error(Display *) {
    gone = true;
    tell("the display was lost (its X server closed the connection)");
    // Xlib ends the process when this returns, and may not be entered
    // again on this connection: the thread waits here for the end.
    for (;;) pause();
}

} // namespace

void x11_errors_install(void (*lost)(const char *why)) {
    on_loss = lost;
    told = false;
    gone = false;
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);
}

bool x11_display_gone() {
    return gone.load();
}
