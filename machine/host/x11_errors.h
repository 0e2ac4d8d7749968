// SPDX-License-Identifier: GPL-3.0-or-later
// What the X server's errors do to the window. Xlib's own handlers end the
// process from the window's thread while the others run on; these note a
// window that another client destroyed, or a display that is gone, and
// the machine then ends the run as a signal ends it.
#pragma once

// On the window's thread, once its display is open: `lost` is called once,
// on that thread, with what happened. A display that is gone never returns
// the thread to its caller (Xlib would end the process): it waits there
// until the process ends.
void x11_errors_install(void (*lost)(const char *why));
// True once the display is gone and the window's thread waits for the end.
bool x11_display_gone();
