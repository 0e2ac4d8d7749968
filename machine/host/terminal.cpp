#include "machine/host/terminal.h"

#include <unistd.h>

bool terminal_raw_begin(termios *saved) {
    if (tcgetattr(STDIN_FILENO, saved) != 0) return false;
    termios raw = *saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    return true;
}

void terminal_raw_end(const termios &saved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}
