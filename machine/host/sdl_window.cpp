// The monitor, the mouse and the keyboard of the PC as a window on the
// host's display. One thread owns everything of SDL: it shows the screen
// whenever the scan-out changes, and turns the host's input into the
// mouse's reports and the keyboard's scan codes.
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "machine/core/machine.h"
#include "machine/host/window.h"
#include "machine/keyboard.h"
#include "machine/pc/bios.h"
#include "machine/pc/mouse_hardware.h"
#include "machine/pc/scan_codes.h"
#include "machine/pc/scanout.h"
#include "machine/video.h"

namespace {

// The screen is looked at this often; it is drawn only when it changed.
constexpr Uint32 FRAME_MS = 16;
// How long an error line stays in the title.
constexpr Uint32 ERROR_TITLE_MS = 5000;

std::thread display_thread;
std::atomic<bool> display_stop{false};
std::mutex open_mutex;
std::condition_variable open_done;
enum class OpenState { Pending, Open, Failed } open_state;
std::string open_error;
DisplayOptions display_options;
std::mutex error_mutex;
std::string error_line; // the next for the title
std::atomic<bool> error_waiting{false};

// Set-1 make codes of the host's keys (machine/pc/scan_codes.h).
uint8_t scan_code_of(SDL_Scancode key) {
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9)
        return scan_code_of_character(char('1' + (key - SDL_SCANCODE_1)));
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z)
        return scan_code_of_character(char('a' + (key - SDL_SCANCODE_A)));
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10)
        return uint8_t(SC_F1 + (key - SDL_SCANCODE_F1));
    struct HostKey {
        SDL_Scancode host;
        uint8_t code;
    };
    static const HostKey KEYS[] = {
        {SDL_SCANCODE_0, scan_code_of_character('0')},
        {SDL_SCANCODE_ESCAPE, SC_ESC},
        {SDL_SCANCODE_MINUS, SC_MINUS},
        {SDL_SCANCODE_EQUALS, SC_EQUALS},
        {SDL_SCANCODE_BACKSPACE, SC_BACKSPACE},
        {SDL_SCANCODE_TAB, SC_TAB},
        {SDL_SCANCODE_LEFTBRACKET, SC_LEFT_BRACKET},
        {SDL_SCANCODE_RIGHTBRACKET, SC_RIGHT_BRACKET},
        {SDL_SCANCODE_RETURN, SC_ENTER},
        {SDL_SCANCODE_KP_ENTER, SC_ENTER},
        {SDL_SCANCODE_LCTRL, SC_CTRL},
        {SDL_SCANCODE_RCTRL, SC_CTRL},
        {SDL_SCANCODE_SEMICOLON, SC_SEMICOLON},
        {SDL_SCANCODE_APOSTROPHE, SC_APOSTROPHE},
        {SDL_SCANCODE_GRAVE, SC_GRAVE},
        {SDL_SCANCODE_LSHIFT, SC_LEFT_SHIFT},
        {SDL_SCANCODE_BACKSLASH, SC_BACKSLASH},
        {SDL_SCANCODE_COMMA, SC_COMMA},
        {SDL_SCANCODE_PERIOD, SC_PERIOD},
        {SDL_SCANCODE_SLASH, SC_SLASH},
        {SDL_SCANCODE_RSHIFT, SC_RIGHT_SHIFT},
        {SDL_SCANCODE_KP_MULTIPLY, SC_KEYPAD_STAR},
        {SDL_SCANCODE_LALT, SC_ALT},
        {SDL_SCANCODE_RALT, SC_ALT},
        {SDL_SCANCODE_SPACE, SC_SPACE},
        {SDL_SCANCODE_CAPSLOCK, SC_CAPS_LOCK},
        {SDL_SCANCODE_NUMLOCKCLEAR, SC_NUM_LOCK},
        {SDL_SCANCODE_SCROLLLOCK, SC_SCROLL_LOCK},
        {SDL_SCANCODE_HOME, SC_HOME},
        {SDL_SCANCODE_KP_7, SC_HOME},
        {SDL_SCANCODE_UP, SC_UP},
        {SDL_SCANCODE_KP_8, SC_UP},
        {SDL_SCANCODE_PAGEUP, SC_PAGE_UP},
        {SDL_SCANCODE_KP_9, SC_PAGE_UP},
        {SDL_SCANCODE_KP_MINUS, SC_KEYPAD_MINUS},
        {SDL_SCANCODE_LEFT, SC_LEFT},
        {SDL_SCANCODE_KP_4, SC_LEFT},
        {SDL_SCANCODE_KP_5, SC_KEYPAD_5},
        {SDL_SCANCODE_RIGHT, SC_RIGHT},
        {SDL_SCANCODE_KP_6, SC_RIGHT},
        {SDL_SCANCODE_KP_PLUS, SC_KEYPAD_PLUS},
        {SDL_SCANCODE_END, SC_END},
        {SDL_SCANCODE_KP_1, SC_END},
        {SDL_SCANCODE_DOWN, SC_DOWN},
        {SDL_SCANCODE_KP_2, SC_DOWN},
        {SDL_SCANCODE_PAGEDOWN, SC_PAGE_DOWN},
        {SDL_SCANCODE_KP_3, SC_PAGE_DOWN},
        {SDL_SCANCODE_INSERT, SC_INSERT},
        {SDL_SCANCODE_KP_0, SC_INSERT},
        {SDL_SCANCODE_DELETE, SC_DELETE},
        {SDL_SCANCODE_KP_PERIOD, SC_DELETE},
        {SDL_SCANCODE_F11, SC_F11},
        {SDL_SCANCODE_F12, SC_F12},
    };
    for (const HostKey &entry : KEYS)
        if (entry.host == key) return entry.code;
    return 0;
}

bool same_screen(const Scanout &a, const Scanout &b) {
    if (a.mode != b.mode) return false;
    if (a.mode == VIDEO_MODE_13H) {
        const PointerState &p = a.pointer, &q = b.pointer;
        if (p.shown != q.shown) return false;
        if (p.shown && (p.x / 2 != q.x / 2 || p.y != q.y || p.hot_x != q.hot_x ||
                        p.hot_y != q.hot_y || std::memcmp(p.masks, q.masks, sizeof p.masks) != 0))
            return false;
        return std::memcmp(a.memory, b.memory, sizeof a.memory) == 0 &&
               std::memcmp(a.dac, b.dac, sizeof a.dac) == 0;
    }
    return std::memcmp(a.text, b.text, sizeof a.text) == 0;
}

class Monitor {
  public:
    bool open(std::string *error);
    void run();
    ~Monitor();

  private:
    void handle(const SDL_Event &event);
    void report_pointer();
    void show(const Frame &frame);
    void set_logical_size(int width, int height);
    void show_error_title(Uint32 now);

    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *graphics = nullptr;
    SDL_Texture *text = nullptr;
    int logical_width = 0;
    int logical_height = 0;
    bool redraw = true;
    bool enter_swallowed = false;
    Uint32 error_title_until = 0;
    bool error_titled = false;
};

bool Monitor::open(std::string *error) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The first click into the window is a click, as on the PC.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SIGINT and SIGTERM are the machine's (machine/core/signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    // With no display to reach SDL falls back to drivers that show nothing.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        const char *name = std::getenv("DISPLAY");
        *error = std::string("display '") + (name ? name : "") + "' cannot be reached";
        return false;
    }
    int height = display_options.square_pixels ? 600 : 720;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (display_options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("PIXOR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, height,
                              flags);
    if (window != nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer != nullptr) {
        graphics = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     320, 200);
        text = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 TEXT_COLUMNS * TEXT_CELL_WIDTH, TEXT_ROWS * TEXT_CELL_HEIGHT);
    }
    if (graphics == nullptr || text == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window, 320, display_options.square_pixels ? 200 : 240);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

Monitor::~Monitor() {
    if (graphics != nullptr) SDL_DestroyTexture(graphics);
    if (text != nullptr) SDL_DestroyTexture(text);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void Monitor::set_logical_size(int width, int height) {
    // 4:3 unless the pixels are square: 320 x 200 is stretched to 240 rows.
    int shown_height = display_options.square_pixels ? height : width * 3 / 4;
    if (width == logical_width && shown_height == logical_height) return;
    logical_width = width;
    logical_height = shown_height;
    SDL_RenderSetLogicalSize(renderer, width, shown_height);
    SDL_SetWindowMinimumSize(window, 320, display_options.square_pixels ? 200 : 240);
    report_pointer();
}

// The mouse counts in 640 x 200 over the picture, whatever the window's size.
void Monitor::report_pointer() {
    if (logical_width == 0) return;
    int window_x, window_y;
    SDL_GetMouseState(&window_x, &window_y);
    float x, y;
    SDL_RenderWindowToLogical(renderer, window_x, window_y, &x, &y);
    mouse_host_move(int(x * 640 / float(logical_width)), int(y * 200 / float(logical_height)));
}

void Monitor::show(const Frame &frame) {
    SDL_Texture *texture = frame.width == 320 ? graphics : text;
    set_logical_size(frame.width, frame.height);
    SDL_UpdateTexture(texture, nullptr, frame.pixels.data(), frame.width * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

void Monitor::handle(const SDL_Event &event) {
    switch (event.type) {
    case SDL_QUIT: // the window manager
        machine_request_close();
        SDL_HideWindow(window);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            machine_request_close();
            SDL_HideWindow(window);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // A release the window will never hear of.
            mouse_host_buttons(0);
        } else {
            redraw = true;
        }
        break;
    case SDL_MOUSEMOTION:
        report_pointer();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        uint16_t bit = event.button.button == SDL_BUTTON_LEFT    ? 1
                       : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                 : 0;
        if (bit == 0) break;
        report_pointer();
        uint16_t held = mouse_host_buttons_held();
        mouse_host_buttons(event.type == SDL_MOUSEBUTTONDOWN ? uint16_t(held | bit)
                                                             : uint16_t(held & ~bit));
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        SDL_Scancode key = event.key.keysym.scancode;
        bool down = event.type == SDL_KEYDOWN;
        // Alt+Enter switches between the window and the full screen; the
        // PC does not hear the Enter.
        if (key == SDL_SCANCODE_RETURN && down && (event.key.keysym.mod & KMOD_ALT)) {
            if (event.key.repeat == 0) {
                bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                redraw = true;
            }
            enter_swallowed = true;
            break;
        }
        if (key == SDL_SCANCODE_RETURN && !down && enter_swallowed) {
            enter_swallowed = false;
            break;
        }
        uint8_t code = scan_code_of(key);
        if (code != 0) keyboard_event(down ? code : uint8_t(code | SCAN_RELEASE));
        break;
    }
    default:
        break;
    }
}

void Monitor::run() {
    auto previous = std::make_unique<Scanout>();
    auto current = std::make_unique<Scanout>();
    bool shown_once = false;
    Frame frame;
    Uint32 next_look = SDL_GetTicks();
    while (!display_stop.load()) {
        Uint32 now = SDL_GetTicks();
        int timeout = next_look > now ? int(next_look - now) : 0;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout)) {
            handle(event);
            while (SDL_PollEvent(&event)) handle(event);
        }
        show_error_title(SDL_GetTicks());
        if (SDL_TICKS_PASSED(SDL_GetTicks(), next_look)) {
            next_look = SDL_GetTicks() + FRAME_MS;
            scanout_capture(current.get());
            if (redraw || !shown_once || !same_screen(*current, *previous)) {
                scanout_render(*current, &frame);
                show(frame);
                std::swap(current, previous);
                shown_once = true;
                redraw = false;
            }
        }
    }
}

void Monitor::show_error_title(Uint32 now) {
    if (error_waiting.exchange(false)) {
        std::string line;
        {
            std::lock_guard<std::mutex> lock(error_mutex);
            line = error_line;
        }
        SDL_SetWindowTitle(window, ("PIXOR - " + line).c_str());
        error_title_until = now + ERROR_TITLE_MS;
        error_titled = true;
    } else if (error_titled && SDL_TICKS_PASSED(now, error_title_until)) {
        SDL_SetWindowTitle(window, "PIXOR");
        error_titled = false;
    }
}

void run_display() {
    auto monitor = std::make_unique<Monitor>();
    std::string error;
    bool opened = monitor->open(&error);
    {
        std::lock_guard<std::mutex> lock(open_mutex);
        open_state = opened ? OpenState::Open : OpenState::Failed;
        open_error = error;
    }
    open_done.notify_all();
    if (opened) monitor->run();
}

} // namespace

bool display_open(const DisplayOptions &options, std::string *error) {
    display_options = options;
    display_stop = false;
    open_state = OpenState::Pending;
    display_thread = std::thread(run_display);
    std::unique_lock<std::mutex> lock(open_mutex);
    open_done.wait(lock, [] { return open_state != OpenState::Pending; });
    if (open_state == OpenState::Open) return true;
    *error = open_error;
    lock.unlock();
    display_thread.join();
    return false;
}

void display_close() {
    if (!display_thread.joinable()) return;
    display_stop = true;
    // The display's own thread ends the process when the X server goes
    // away (Xlib exits); the shutdown at exit then runs on it.
    if (display_thread.get_id() == std::this_thread::get_id()) {
        display_thread.detach();
        return;
    }
    display_thread.join();
}

void display_show_error(const std::string &line) {
    {
        std::lock_guard<std::mutex> lock(error_mutex);
        error_line = line;
    }
    error_waiting = true;
}
