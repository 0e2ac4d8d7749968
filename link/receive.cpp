#include "link/receive.h"

#include <cstring>

#include "app/state.h"
#include "machine/interrupts.h"
#include "screen/screen.h"
#include "screen/view.h"

constexpr uint8_t SYNC_FIRST = 0x88;
constexpr uint8_t SYNC_SECOND = 0x33;
constexpr uint8_t COMMAND_INITIALISE = 0x01;
constexpr uint8_t COMMAND_PRINT = 0x02;
constexpr uint8_t COMMAND_DATA = 0x04;
constexpr uint8_t COMMAND_STATUS = 0x0F;
constexpr uint16_t CLOCKS_TO_COMMAND = 24;

// Takes the eight oldest samples off the queue as one byte, bit 7 first.
// Interrupts stay off while the queue moves, so that a sample stored
// meanwhile is never overwritten by an older one.
static uint8_t take_byte() {
    disable_interrupts();
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) byte = uint8_t(byte << 1 | (buffer[i] != 0));
    sample_count.fetch_sub(8);
    std::memmove(buffer, buffer + 8, BUFFER_SIZE - 8);
    enable_interrupts();
    return byte;
}

void receive_picture(uint8_t live) {
    sample_count = 0;
    uint16_t packet_position = 0;
    uint8_t command = 0;
    uint16_t data_length = 0;
    bool in_data = false;
    uint8_t pair_count = 0;
    int16_t live_column = 0;
    int16_t live_line = 0;
    int16_t live_row_top = VIEW_Y;
    // The last bytes of the stream, kept apart from indata so that packets
    // are still recognised and answered once indata is full.
    uint32_t bytes_received = 0;
    uint8_t previous = 0;
    uint8_t before_previous = 0;
    uint8_t previous_data = 0;

    while (stop_flag.load() == 0) {
        if (sample_count.load() <= 7) {
            wait_for_interrupt();
            continue;
        }
        uint8_t byte = take_byte();
        // Once indata or outdata is full, further bytes are not kept.
        if (stream_length < INDATA_SIZE) indata[stream_length] = byte;

        if (in_data) {
            if (picture_size < OUTDATA_SIZE) outdata[picture_size++] = byte;
            if (live & 1) {
                if (++pair_count == 2) {
                    plot_tile_line(previous_data, byte, int16_t(VIEW_X + live_column),
                                   int16_t(live_row_top + live_line));
                    if (++live_line == 8) {
                        live_line = 0;
                        live_column = int16_t(live_column + 8);
                        if (live_column == 160) {
                            live_column = 0;
                            live_row_top =
                                live_row_top >= 168 ? int16_t(VIEW_Y) : int16_t(live_row_top + 8);
                        }
                    }
                    pair_count = 0;
                }
            }
            previous_data = byte;
            if (uint16_t(data_length + 6) == packet_position) in_data = false;
        } else {
            if (bytes_received >= 2 && previous == SYNC_SECOND && before_previous == SYNC_FIRST) {
                bit_clock = CLOCKS_TO_COMMAND;
                command = byte;
                packet_position = 3;
                switch (command) {
                case COMMAND_INITIALISE:
                case COMMAND_STATUS:
                    reply_start = 63;
                    break;
                case COMMAND_PRINT:
                    reply_start = 95;
                    break;
                case COMMAND_DATA:
                    reply_start = 9000;
                    break;
                default:
                    break;
                }
            }
            if (command == COMMAND_DATA && packet_position == 6) {
                data_length = uint16_t(byte << 8 | previous);
                pair_count = 0;
                if (int16_t(data_length) > 0) in_data = true;
            }
        }
        before_previous = previous;
        previous = byte;
        ++bytes_received;
        if (stream_length < INDATA_SIZE) ++stream_length;
        ++packet_position;
    }
}
