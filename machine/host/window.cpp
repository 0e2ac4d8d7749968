// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the host's display, through SDL. One thread owns
// everything of SDL: it shows the screen whenever the frame source says it
// changed, and hands the host's input to the sinks given at open.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "machine/host/display.h"
#include "machine/host/window.h"
#include "machine/host/window_title.h"
#include "machine/host/x11_errors.h"

namespace {

// The screen is looked at this often; it is drawn only when it changed.
constexpr Uint32 FRAME_MS = 16;
// How long the window's thread may take to close the window: one held up
// by a display that stopped answering is left behind.
constexpr auto CLOSE_LIMIT = std::chrono::seconds(2);

std::thread window_thread;
std::atomic<bool> window_stop{false};
std::mutex open_mutex;
std::condition_variable open_done;
enum class OpenState { Pending, Open, Failed } open_state;
bool window_done = false; // the window's thread has finished, under open_mutex
std::string open_error;
WindowOptions window_options;
WindowSinks window_sinks;
std::atomic<uint64_t> frames_shown{0};
std::mutex title_mutex;
std::string title_line;          // the next for the title
bool title_line_is_note = false; // a note of what was done, not a message
std::string title_wait;          // what the machine waits for now
bool title_wait_changed = false;
std::atomic<bool> title_waiting{false};
// From a successful open to the close: messages go to the title.
std::atomic<bool> window_is_open{false};
// The window taken away by the host: destroyed by another client, or its
// display gone.
std::atomic<bool> window_taken{false};

// The run ends as the window's close ends it, with the one line saying why
// (the machine counts it as a failure: the run ends with status 1).
void window_taken_away(const char *why) {
    window_taken = true;
    window_is_open = false; // a title no one will see
    window_sinks.lost(why);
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

class Window {
  public:
    bool open(std::string *error);
    void run();
    ~Window();

  private:
    void handle(const SDL_Event &event);
    void report_pointer();
    void show(const Frame &frame);
    void present_surface(const Frame &frame);
    void present_renderer(const Frame &frame);
    void set_logical_size(int width, int height);
    void output_size(int *width, int *height);
    void show_message_title(Uint32 now);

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
    WindowTitle title;
    std::string title_shown = "PIXOR";
};

bool Window::open(std::string *error) {
    if (!presenter_from_environment(&presenter, error)) return false;
    // The first click into the window is a click, as on the PC.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The window surface (ours, or the software renderer's) is a plain
    // X image, not a GL texture behind SDL's back.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // SIGINT and SIGTERM are the machine's (machine/host/ending_signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL_VIDEODRIVER in the environment chooses the drivers itself.
    const char *given = std::getenv("SDL_VIDEODRIVER");
    bool chosen = given == nullptr || *given == '\0';
    if (chosen && !choose_video_drivers(error)) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = chosen ? unreachable_display() : SDL_GetError();
        return false;
    }
    // With no display to reach SDL falls back to drivers that show nothing.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        *error = unreachable_display();
        return false;
    }
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) x11_errors_install(window_taken_away);
    int height = window_options.square_pixels ? 600 : 720;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (window_options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("PIXOR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, height,
                              flags);
    if (window == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window, 320, window_options.square_pixels ? 200 : 240);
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
                                 window_options.text_width, window_options.text_height);
    }
    if (graphics == nullptr || text == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    return true;
}

Window::~Window() {
    if (graphics != nullptr) SDL_DestroyTexture(graphics);
    if (text != nullptr) SDL_DestroyTexture(text);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void Window::set_logical_size(int width, int height) {
    // 4:3 unless the pixels are square: 320 x 200 is stretched to 240 rows.
    int shown_height = window_options.square_pixels ? height : width * 3 / 4;
    if (width == logical_width && shown_height == logical_height) return;
    logical_width = width;
    logical_height = shown_height;
    SDL_SetWindowMinimumSize(window, 320, window_options.square_pixels ? 200 : 240);
    report_pointer();
}

// The window's size in its own pixels, which the letterbox is laid out in.
void Window::output_size(int *width, int *height) {
    if (renderer != nullptr)
        SDL_GetRendererOutputSize(renderer, width, height);
    else
        SDL_GetWindowSizeInPixels(window, width, height);
}

// The mouse counts in 640 x 200 over the picture, whatever the window's size.
void Window::report_pointer() {
    if (logical_width == 0) return;
    int window_x, window_y, window_width, window_height, width, height;
    SDL_GetMouseState(&window_x, &window_y);
    SDL_GetWindowSize(window, &window_width, &window_height);
    output_size(&width, &height);
    if (window_width <= 0 || window_height <= 0) return;
    int x = window_x * width / window_width, y = window_y * height / window_height;
    SDL_Rect picture = letterbox(width, height, logical_width, logical_height);
    window_sinks.pointer((x - picture.x) * 640 / picture.w, (y - picture.y) * 200 / picture.h);
}

void Window::show(const Frame &frame) {
    set_logical_size(frame.width, frame.height);
    if (presenter == Presenter::Surface)
        present_surface(frame);
    else
        present_renderer(frame);
    frames_shown.fetch_add(1);
}

void Window::present_renderer(const Frame &frame) {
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

void Window::present_surface(const Frame &frame) {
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

void Window::handle(const SDL_Event &event) {
    switch (event.type) {
    case SDL_QUIT: // the window manager
        window_sinks.close();
        SDL_HideWindow(window);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            window_sinks.close();
            SDL_HideWindow(window);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // A release the window will never hear of.
            window_sinks.buttons(0);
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
        uint16_t held = window_sinks.buttons_held();
        window_sinks.buttons(event.type == SDL_MOUSEBUTTONDOWN ? uint16_t(held | bit)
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
        // SDL's scancodes are the USB usages.
        window_sinks.key(uint16_t(key), down);
        break;
    }
    default:
        break;
    }
}

void Window::run() {
    bool shown_once = false;
    Frame frame;
    Uint32 next_look = SDL_GetTicks();
    while (!window_stop.load() && !window_taken.load()) {
        Uint32 now = SDL_GetTicks();
        int timeout = next_look > now ? int(next_look - now) : 0;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout)) {
            handle(event);
            while (SDL_PollEvent(&event)) handle(event);
        }
        show_message_title(SDL_GetTicks());
        if (SDL_TICKS_PASSED(SDL_GetTicks(), next_look)) {
            next_look = SDL_GetTicks() + FRAME_MS;
            if (window_sinks.frame(&frame, redraw || !shown_once)) {
                show(frame);
                shown_once = true;
                redraw = false;
            }
        }
    }
}

void Window::show_message_title(Uint32 now) {
    if (title_waiting.exchange(false)) {
        std::lock_guard<std::mutex> lock(title_mutex);
        if (!title_line.empty()) {
            if (title_line_is_note)
                title.note(title_line, now);
            else
                title.message(title_line, now);
            title_line.clear();
        }
        if (title_wait_changed) title.waiting(title_wait);
        title_wait_changed = false;
    }
    std::string shown = title.at(now);
    if (shown == title_shown) return;
    SDL_SetWindowTitle(window, shown.c_str());
    title_shown = shown;
}

Window *abandoned_window = nullptr;

void run_window() {
    auto window = std::make_unique<Window>();
    std::string error;
    bool opened = window->open(&error);
    {
        std::lock_guard<std::mutex> lock(open_mutex);
        open_state = opened ? OpenState::Open : OpenState::Failed;
        window_is_open = opened;
        open_error = error;
    }
    open_done.notify_all();
    if (opened) window->run();
    // A window taken away is left as it is: its requests would fail again,
    // and SDL_Quit puts back Xlib's handler, which ends the process on them.
    if (window_taken.load()) abandoned_window = window.release();
    window.reset();
    {
        std::lock_guard<std::mutex> lock(open_mutex);
        window_done = true;
    }
    open_done.notify_all();
}

} // namespace

bool window_open(const WindowOptions &options, const WindowSinks &sinks, std::string *error) {
    window_options = options;
    window_sinks = sinks;
    window_stop = false;
    window_taken = false;
    open_state = OpenState::Pending;
    window_done = false;
    window_thread = std::thread(run_window);
    std::unique_lock<std::mutex> lock(open_mutex);
    open_done.wait(lock, [] { return open_state != OpenState::Pending; });
    if (open_state == OpenState::Open) return true;
    *error = open_error;
    lock.unlock();
    window_thread.join();
    return false;
}

uint64_t window_frames_shown() {
    return frames_shown.load();
}

void window_close() {
    if (!window_thread.joinable()) return;
    window_is_open = false;
    window_stop = true;
    // A display that is gone keeps the window's thread for good; an exit()
    // on the window's thread runs the shutdown there.
    if (x11_display_gone() || window_thread.get_id() == std::this_thread::get_id()) {
        window_thread.detach();
        return;
    }
    std::unique_lock<std::mutex> lock(open_mutex);
    bool done = open_done.wait_for(lock, CLOSE_LIMIT, [] { return window_done; });
    lock.unlock();
    if (done)
        window_thread.join();
    else
        window_thread.detach();
}

void window_show_message(const std::string &line) {
    if (!window_is_open.load()) return;
    std::lock_guard<std::mutex> lock(title_mutex);
    title_line = line;
    title_line_is_note = false;
    title_waiting = true;
}

void window_show_note(const std::string &line) {
    if (!window_is_open.load()) return;
    std::lock_guard<std::mutex> lock(title_mutex);
    if (!title_line.empty() && !title_line_is_note) return;
    title_line = line;
    title_line_is_note = true;
    title_waiting = true;
}

void window_show_wait(const std::string &what) {
    std::lock_guard<std::mutex> lock(title_mutex);
    title_wait = what;
    title_wait_changed = true;
    title_waiting = true;
}
