// The monitor, the mouse and the keyboard of the PC as a window on the
// host's display. One thread owns everything of SDL: it shows the screen
// whenever the scan-out changes, and turns the host's input into the
// mouse's reports and the keyboard's scan codes.
#include <SDL.h>

#include <algorithm>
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
std::atomic<uint64_t> frames_shown{0};
std::mutex error_mutex;
std::string error_line;          // the next for the title
bool error_line_is_note = false; // a note of what was done, not an error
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

// How a frame reaches the window. The window surface, scaled here, is the
// default: it needs no GL driver, which under a software GL costs the
// first frame and most of the memory (see "The window's cost" in the
// README). PIXOR_RENDERER chooses another.
enum class Presenter { Accelerated, Software, Surface };

bool presenter_from_environment(Presenter *presenter, std::string *error) {
    const char *name = std::getenv("PIXOR_RENDERER");
    if (name == nullptr || *name == '\0' || std::strcmp(name, "surface") == 0)
        *presenter = Presenter::Surface;
    else if (std::strcmp(name, "accelerated") == 0)
        *presenter = Presenter::Accelerated;
    else if (std::strcmp(name, "software") == 0)
        *presenter = Presenter::Software;
    else {
        *error = std::string("PIXOR_RENDERER is \"") + name +
                 "\": it must be accelerated, software or surface";
        return false;
    }
    return true;
}

// Where a picture shown `width` x `height` lands in an output of the given
// size: the largest whole multiple that fits, at least one, centred.
SDL_Rect letterbox(int output_width, int output_height, int width, int height) {
    int scale = std::max(1, std::min(output_width / width, output_height / height));
    SDL_Rect rect;
    rect.w = width * scale;
    rect.h = height * scale;
    rect.x = (output_width - rect.w) / 2;
    rect.y = (output_height - rect.h) / 2;
    return rect;
}

// The frame into `to` on a 32-bit 0x00RRGGBB surface, nearest pixel taken
// at each target pixel's centre: columns repeat a whole number of times,
// rows as many times as 4:3 asks. A row repeating the one above is copied.
void draw_scaled(const Frame &frame, SDL_Surface *surface, const SDL_Rect &to) {
    int scale = to.w / frame.width;
    int x0 = std::max(0, to.x), x1 = std::min(surface->w, to.x + to.w);
    int y0 = std::max(0, to.y), y1 = std::min(surface->h, to.y + to.h);
    if (x0 >= x1) return;
    auto *pixels = static_cast<uint8_t *>(surface->pixels);
    const uint32_t *above = nullptr;
    int above_row = -1;
    for (int y = y0; y < y1; ++y) {
        auto *target = reinterpret_cast<uint32_t *>(pixels + ptrdiff_t(y) * surface->pitch);
        int row = int((int64_t(2 * (y - to.y) + 1) * frame.height) / (2 * int64_t(to.h)));
        if (row == above_row) {
            std::memcpy(target + x0, above + x0, size_t(x1 - x0) * 4);
        } else {
            const uint32_t *source = frame.pixels.data() + ptrdiff_t(row) * frame.width;
            int column = (x0 - to.x) / scale;
            int run = scale - (x0 - to.x) % scale;
            for (int x = x0; x < x1; ++column, run = scale) {
                int end = std::min(x1, x + run);
                std::fill(target + x, target + end, source[column]);
                x = end;
            }
        }
        above = target;
        above_row = row;
    }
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
    void present_surface(const Frame &frame);
    void present_renderer(const Frame &frame);
    void set_logical_size(int width, int height);
    void output_size(int *width, int *height);
    void show_error_title(Uint32 now);

    Presenter presenter = Presenter::Surface;
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *graphics = nullptr;
    SDL_Texture *text = nullptr;
    // The frame as shown: its width, and its height at 4:3 or unstretched.
    int logical_width = 0;
    int logical_height = 0;
    bool redraw = true;
    bool enter_swallowed = false;
    Uint32 error_title_until = 0;
    bool error_titled = false;
    bool title_shows_error = false;
};

bool Monitor::open(std::string *error) {
    if (!presenter_from_environment(&presenter, error)) return false;
    // The first click into the window is a click, as on the PC.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The window surface (ours, or the software renderer's) is a plain
    // X image, not a GL texture behind SDL's back.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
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
    if (window == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window, 320, display_options.square_pixels ? 200 : 240);
    SDL_ShowCursor(SDL_DISABLE);
    if (presenter == Presenter::Surface) {
        if (SDL_GetWindowSurface(window) == nullptr) {
            *error = SDL_GetError();
            return false;
        }
        return true;
    }
    if (presenter == Presenter::Accelerated)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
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
    SDL_SetWindowMinimumSize(window, 320, display_options.square_pixels ? 200 : 240);
    report_pointer();
}

// The window's size in its own pixels, which the letterbox is laid out in.
void Monitor::output_size(int *width, int *height) {
    if (renderer != nullptr)
        SDL_GetRendererOutputSize(renderer, width, height);
    else
        SDL_GetWindowSizeInPixels(window, width, height);
}

// The mouse counts in 640 x 200 over the picture, whatever the window's size.
void Monitor::report_pointer() {
    if (logical_width == 0) return;
    int window_x, window_y, window_width, window_height, width, height;
    SDL_GetMouseState(&window_x, &window_y);
    SDL_GetWindowSize(window, &window_width, &window_height);
    output_size(&width, &height);
    if (window_width <= 0 || window_height <= 0) return;
    int x = window_x * width / window_width, y = window_y * height / window_height;
    SDL_Rect picture = letterbox(width, height, logical_width, logical_height);
    mouse_host_move((x - picture.x) * 640 / picture.w, (y - picture.y) * 200 / picture.h);
}

void Monitor::show(const Frame &frame) {
    set_logical_size(frame.width, frame.height);
    if (presenter == Presenter::Surface)
        present_surface(frame);
    else
        present_renderer(frame);
    frames_shown.fetch_add(1);
}

void Monitor::present_renderer(const Frame &frame) {
    SDL_Texture *texture = frame.width == 320 ? graphics : text;
    SDL_UpdateTexture(texture, nullptr, frame.pixels.data(), frame.width * 4);
    int width, height;
    output_size(&width, &height);
    SDL_Rect picture = letterbox(width, height, logical_width, logical_height);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &picture);
    SDL_RenderPresent(renderer);
}

void Monitor::present_surface(const Frame &frame) {
    // Valid until the window's size changes; then SDL makes a new one.
    SDL_Surface *surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    SDL_Rect picture = letterbox(surface->w, surface->h, logical_width, logical_height);
    int right = picture.x + picture.w, bottom = picture.y + picture.h;
    const SDL_Rect bars[4] = {{0, 0, surface->w, picture.y},
                              {0, bottom, surface->w, surface->h - bottom},
                              {0, picture.y, picture.x, picture.h},
                              {right, picture.y, surface->w - right, picture.h}};
    SDL_FillRects(surface, bars, 4, SDL_MapRGB(surface->format, 0, 0, 0));
    Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        draw_scaled(frame, surface, picture);
    } else {
        // Another layout of pixels: SDL converts while it scales.
        SDL_Surface *source = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t *>(frame.pixels.data()), frame.width, frame.height, 32,
            frame.width * 4, SDL_PIXELFORMAT_RGB888);
        if (source == nullptr) return;
        SDL_BlitScaled(source, nullptr, surface, &picture);
        SDL_FreeSurface(source);
    }
    SDL_UpdateWindowSurface(window);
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
        bool note;
        {
            std::lock_guard<std::mutex> lock(error_mutex);
            line = error_line;
            note = error_line_is_note;
        }
        // A note never hides an error line still in the title.
        if (note && error_titled && title_shows_error) return;
        SDL_SetWindowTitle(window, ("PIXOR - " + line).c_str());
        error_title_until = now + ERROR_TITLE_MS;
        error_titled = true;
        title_shows_error = !note;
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

uint64_t display_frames_shown() {
    return frames_shown.load();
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
    std::lock_guard<std::mutex> lock(error_mutex);
    error_line = line;
    error_line_is_note = false;
    error_waiting = true;
}

void display_show_note(const std::string &line) {
    std::lock_guard<std::mutex> lock(error_mutex);
    if (error_waiting && !error_line_is_note) return;
    error_line = line;
    error_line_is_note = true;
    error_waiting = true;
}
