// The monitor behind the VGA: what the scan-out shows, and the window on
// the host's display. Internal to the machine; the program never sees it.
//
// Mode 13h: 320 x 200 colour indices through the DAC (each 6-bit value v
// shown as v * 255 / 63, rounded down: (v << 2) | (v >> 4)), with the
// mouse pointer laid over it. Text mode: 80 x 25 characters of 8 x 16
// pixels, 640 x 400, light grey on black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int TEXT_CELL_WIDTH = 8;
constexpr int TEXT_CELL_HEIGHT = 16;
// The pointer's "#" pixels: the colour index its cursor mask XORs in. 3 is
// the darkest of the four shades every picture is drawn in.
constexpr uint8_t POINTER_COLOUR = 3;

struct PointerState {
    bool shown = false;   // the show counter is 0
    int16_t x = 0, y = 0; // driver units: 0-639, 0-199
    int16_t hot_x = 0, hot_y = 0;
    uint16_t masks[32] = {}; // 16 screen-mask words, 16 cursor-mask words
};

// One frame as the monitor receives it.
struct Scanout {
    uint8_t mode = 0x03;
    uint8_t memory[64000] = {};
    uint8_t dac[768] = {};
    uint8_t text[TEXT_ROWS][TEXT_COLUMNS] = {};
    PointerState pointer;
};

// Pixels as 0x00RRGGBB, row by row.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The machine's screen now: video memory, DAC, text and the pointer.
void scanout_capture(Scanout *scanout);
void scanout_render(const Scanout &scanout, Frame *frame);
// Writes the frame as an 8-bit RGB PNG, replacing the file whole.
bool write_png(const std::string &path, const Frame &frame, std::string *error);
// capture + render + write_png; errors go to the console's error stream.
bool save_screenshot(const std::string &path);

// The font of text mode and of the BIOS teletype: 5 x 8 glyphs, row 7 for
// descenders; bit 4 of a row byte is the leftmost pixel. Characters
// outside 32-126 are shown as a hollow box.
const uint8_t *font_glyph(uint8_t character);

// The window: opened on its own thread, which shows the screen whenever it
// changes and turns the host's mouse, keys and window events into the
// machine's. Returns false with the reason when no window can be opened.
struct DisplayOptions {
    bool square_pixels = false;
    bool fullscreen = false;
};
bool display_open(const DisplayOptions &options, std::string *error);
void display_close();

// The VGA state behind the scan-out (machine/video.cpp).
void video_reset();
uint8_t video_mode();
void video_read_dac(uint8_t rgb[768]);
uint8_t video_attribute_register(uint8_t index);
void video_read_text(uint8_t text[TEXT_ROWS][TEXT_COLUMNS]);
// Console output as DOS writes it through the BIOS: into the text screen
// in text mode, drawn into video memory in mode 13h (40 x 25 cells of
// 8 x 8, colour 15).
void video_teletype(const char *text, size_t length);

// The mouse hardware, as it reports to the driver (machine/mouse_driver.cpp).
void mouse_driver_reset();
void mouse_host_move(int x, int y); // driver units, clamped to 0-639, 0-199
void mouse_host_buttons(uint16_t buttons);
uint16_t mouse_host_buttons_held();
void mouse_host_wake(); // a poller sleeping for want of news looks again
void mouse_driver_pointer(PointerState *pointer);
