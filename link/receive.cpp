// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/receive.h"

#include <cstring>

#include "app/state.h"
#include "common/run_length.h"
#include "link/handlers.h"
#include "link/status.h"
#include "machine/console.h"
#include "machine/interrupts.h"
#include "machine/io.h"
#include "machine/timer.h"
#include "screen/screen.h"
#include "screen/view.h"

namespace {

constexpr uint8_t SYNC_FIRST = 0x88;
constexpr uint8_t SYNC_SECOND = 0x33;
constexpr uint8_t COMMAND_INITIALISE = 0x01;
constexpr uint8_t COMMAND_PRINT = 0x02;
constexpr uint8_t COMMAND_DATA = 0x04;
constexpr uint8_t COMMAND_STATUS = 0x0F;
constexpr uint16_t CLOCKS_TO_COMMAND = 24;
// The fixed answer's window: 0x81, then the line back at 0.
constexpr uint16_t FIXED_REPLY_LENGTH = 9;
// A printer's: 0x81, then the status byte from reply level 8 on.
constexpr uint16_t PRINTER_REPLY_LENGTH = 15;
constexpr int STATUS_LEVELS = REPLY_LEVELS + 8;
// Where the reply window opens, as a value of bit_clock: one clock before
// byte 8 + n of a packet with n data bytes (bytes 0 to 7 are the two sync
// bytes, command, compression, length and checksum), so that the Game Boy
// reads 0x81 as byte 8 + n. A print packet has four data bytes. A data
// packet gets no window: 640 data bytes end long before clock 9000, so both
// its answer bytes read 0x00.
constexpr uint16_t REPLY_AFTER_HEADER = 8 * 8 - 1;
constexpr uint16_t PRINT_DATA_BYTES = 4;
constexpr uint16_t REPLY_AFTER_PRINT = REPLY_AFTER_HEADER + 8 * PRINT_DATA_BYTES;
constexpr uint16_t REPLY_NEVER_IN_DATA = 9000;
// Until a packet's length is known its window cannot open.
constexpr uint16_t NO_WINDOW = 0xFFF0;

// Where the live view draws the next tile line.
struct LiveView {
    uint8_t pair_count = 0; // data bytes since the last tile line drawn
    int16_t column = 0;
    int16_t line = 0;
    int16_t row_top = VIEW_Y;
    uint8_t previous = 0; // the last data byte
};

// The reception state of one call.
struct Reception {
    uint8_t live = 0;
    uint16_t packet_position = 0; // of the current byte, from 1; 0 between packets (printer)
    uint8_t command = 0;
    uint8_t flag = 0;
    uint16_t data_length = 0;
    bool in_data = false;
    LiveView view;
    // The last bytes of the stream, kept apart from indata so that packets
    // are still recognised and answered once indata is full.
    uint32_t bytes_received = 0;
    uint8_t previous = 0;
    uint8_t before_previous = 0;
    // Compressed data: each packet is decoded on its own.
    bool compressed = false;
    RunLengthDecoder decoder;
    bool broken_run_reported = false;
    // Answering as a printer: the packet's sum and checksum, the print's
    // data, and where the packet's tiles began, to drop them again.
    uint16_t sum = 0;
    uint16_t checksum = 0;
    uint8_t print_data[4] = {};
    int16_t packet_picture_start = 0;
    LiveView packet_view;
    // Time, as the timer chip counts it, and the last clock pulse seen.
    uint16_t last_count = 0;
    uint32_t now = 0;
    uint16_t last_bit_clock = 0;
    uint32_t last_pulse = 0;
};

// Takes the eight oldest samples off the queue as one byte, bit 7 first.
// Interrupts stay off while the queue moves, so that a sample stored
// meanwhile is never overwritten by an older one.
uint8_t take_byte() {
    disable_interrupts();
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) byte = uint8_t(byte << 1 | (buffer[i] != 0));
    sample_count.fetch_sub(8);
    std::memmove(buffer, buffer + 8, BUFFER_SIZE - 8);
    enable_interrupts();
    return byte;
}

uint16_t read_timer_count() {
    outb(PIT_COMMAND_PORT, PIT_LATCH_COUNTER0);
    uint8_t low = inb(PIT_COUNTER0_PORT);
    uint8_t high = inb(PIT_COUNTER0_PORT);
    return uint16_t(high << 8 | low);
}

// Counter 0 goes down by 2 an input clock and round twice a period; it is
// read on every pass of the loop, far more often than that.
void read_time(Reception *r) {
    uint16_t count = read_timer_count();
    r->now += uint16_t(r->last_count - count) / 2;
    r->last_count = count;
}

// One byte of the picture: into outdata, and with the live view on, every
// second one draws a tile line.
void put_picture_byte(Reception *r, uint8_t byte) {
    if (picture_size < OUTDATA_SIZE) outdata[picture_size++] = byte;
    LiveView &view = r->view;
    if (r->live & 1) {
        if (++view.pair_count == 2) {
            plot_tile_line(view.previous, byte, int16_t(VIEW_X + view.column),
                           int16_t(view.row_top + view.line));
            if (++view.line == 8) {
                view.line = 0;
                view.column = int16_t(view.column + 8);
                if (view.column == 160) {
                    view.column = 0;
                    view.row_top =
                        view.row_top >= 168 ? int16_t(VIEW_Y) : int16_t(view.row_top + 8);
                }
            }
            view.pair_count = 0;
        }
    }
    view.previous = byte;
}

// A data packet's length has been read: its field follows.
void begin_data(Reception *r) {
    r->view.pair_count = 0;
    r->compressed = (r->flag & 1) != 0;
    r->decoder = RunLengthDecoder();
    r->packet_picture_start = picture_size;
    r->packet_view = r->view;
}

void take_data_byte(Reception *r, uint8_t byte) {
    if (!r->compressed) {
        put_picture_byte(r, byte);
        return;
    }
    uint8_t value = 0;
    int count = run_length_feed(&r->decoder, byte, &value);
    for (int i = 0; i < count; ++i) put_picture_byte(r, value);
}

void end_data(Reception *r) {
    if (!r->compressed || run_length_complete(r->decoder) || r->broken_run_reported) return;
    r->broken_run_reported = true;
    console_error("pixor: a compressed data packet ends inside a run: the picture keeps what "
                  "decoded\n");
}

// The packet's tiles are not kept after all.
void drop_packet_tiles(Reception *r) {
    picture_size = r->packet_picture_start;
    r->view = r->packet_view;
}

// Answering as the program always did: packets are recognised wherever
// 0x88 0x33 comes outside a data field, and framed by counting alone.
void take_fixed_byte(Reception *r, uint8_t byte) {
    if (r->in_data) {
        take_data_byte(r, byte);
        if (uint16_t(r->data_length + 6) == r->packet_position) {
            r->in_data = false;
            end_data(r);
        }
        return;
    }
    if (r->bytes_received >= 2 && r->previous == SYNC_SECOND && r->before_previous == SYNC_FIRST) {
        bit_clock = CLOCKS_TO_COMMAND;
        r->command = byte;
        r->packet_position = 3;
        switch (r->command) {
        case COMMAND_INITIALISE:
        case COMMAND_STATUS:
            reply_start = REPLY_AFTER_HEADER;
            break;
        case COMMAND_PRINT:
            reply_start = REPLY_AFTER_PRINT;
            break;
        case COMMAND_DATA:
            reply_start = REPLY_NEVER_IN_DATA;
            break;
        default:
            break;
        }
    }
    if (r->command == COMMAND_DATA && r->packet_position == 4) r->flag = byte;
    if (r->command == COMMAND_DATA && r->packet_position == 6) {
        r->data_length = uint16_t(byte << 8 | r->previous);
        if (int16_t(r->data_length) > 0) {
            r->in_data = true;
            begin_data(r);
        } else {
            r->view.pair_count = 0;
        }
    }
}

// The status byte goes into reply levels 8 to 15, most significant bit
// first, before the window reaches them.
void set_status_levels(uint8_t status) {
    disable_interrupts();
    for (int i = 0; i < 8; ++i) packet_table[STATUS_LEVELS + i] = uint8_t((status >> (7 - i)) & 1);
    enable_interrupts();
}

// Answering as a printer: a packet is framed by its length, answered 0x81
// and the status, and acts once its checksum proved right.
void take_printer_byte(Reception *r, uint8_t byte) {
    status_link_active(r->now);
    if (r->packet_position == 0) {
        if (r->bytes_received >= 1 && r->previous == SYNC_FIRST && byte == SYNC_SECOND)
            r->packet_position = 2;
        return;
    }
    uint32_t position = r->packet_position + 1u;
    uint32_t length = r->data_length;
    r->packet_position = uint16_t(position);
    if (position <= 6 + length) r->sum = uint16_t(r->sum + byte);
    if (position == 3) {
        bit_clock = CLOCKS_TO_COMMAND;
        reply_start = NO_WINDOW;
        r->command = byte;
        r->sum = byte;
        r->data_length = 0;
    } else if (position == 4) {
        r->flag = byte;
    } else if (position == 6) {
        r->data_length = uint16_t(byte << 8 | r->previous);
        // The first answer byte is byte 8 + n of the packet, from 0.
        uint32_t start = REPLY_AFTER_HEADER + 8 * uint32_t(r->data_length);
        reply_start = uint16_t(start < NO_WINDOW ? start : NO_WINDOW);
        if (r->command == COMMAND_DATA) {
            r->in_data = r->data_length > 0;
            begin_data(r);
        }
    } else if (position <= 6 + length) {
        if (r->in_data) take_data_byte(r, byte);
        if (r->command == COMMAND_PRINT && position - 7 < 4) r->print_data[position - 7] = byte;
        if (position == 6 + length && r->in_data) {
            r->in_data = false;
            end_data(r);
        }
    } else if (position == 7 + length) {
        r->checksum = byte;
    } else if (position == 8 + length) {
        r->checksum = uint16_t(r->checksum | byte << 8);
        bool right = r->checksum == r->sum;
        uint8_t status = status_at(r->now);
        set_status_levels(right ? status : uint8_t(status | STATUS_CHECKSUM_ERROR));
        uint16_t tile_bytes = uint16_t(picture_size - r->packet_picture_start);
        if (!right && r->command == COMMAND_DATA) drop_packet_tiles(r);
        bool complete_print = r->command != COMMAND_PRINT || length >= 4;
        if (right && complete_print)
            status_packet(r->command, r->command == COMMAND_DATA ? tile_bytes : 0, r->print_data,
                          r->now);
    } else if (position == 10 + length) {
        r->packet_position = 0;
        // The line goes back to 0 after the status, as after a fixed answer.
        if (packet_table[STATUS_LEVELS + 7] != 0) set_link_idle();
    }
}

// More than 100 ms without a clock pulse: whatever came of a byte or a
// packet is dropped, so that the next packet is framed afresh.
void watch_link(Reception *r) {
    uint16_t clock = bit_clock.load();
    if (clock != r->last_bit_clock) {
        r->last_bit_clock = clock;
        r->last_pulse = r->now;
        return;
    }
    if (r->now - r->last_pulse <= LINK_TIMEOUT_CLOCKS) return;
    if (sample_count.load() == 0 && r->packet_position == 0) return;
    // Samples of pulses that came since the clock was looked at begin the
    // next packet: only those from before the pause go.
    disable_interrupts();
    uint16_t count = sample_count.load();
    uint16_t fresh = uint16_t(bit_clock.load() - clock);
    if (fresh > count) fresh = count;
    std::memmove(buffer, buffer + (count - fresh), fresh);
    sample_count = fresh;
    enable_interrupts();
    if (r->packet_position != 0 && r->command == COMMAND_DATA) drop_packet_tiles(r);
    r->packet_position = 0;
    r->in_data = false;
    r->previous = 0;
}

} // namespace

void receive_picture(uint8_t live) {
    sample_count = 0;
    Reception reception;
    Reception *r = &reception;
    r->live = live;
    const bool printer = answer_mode == ANSWERS_PRINTER;
    if (printer) {
        reply_length = PRINTER_REPLY_LENGTH;
        r->last_count = read_timer_count();
        status_reset(r->now);
    }

    while (stop_flag.load() == 0) {
        if (sample_count.load() <= 7) {
            // Time is read while the loop waits: a byte that comes takes the
            // time of the pass before it, a byte time at most. The queue is
            // looked at again last thing before the wait.
            if (printer) {
                read_time(r);
                watch_link(r);
                if (sample_count.load() > 7) continue;
            }
            wait_for_interrupt();
            continue;
        }
        uint8_t byte = take_byte();
        // Once indata or outdata is full, further bytes are not kept.
        if (stream_length < INDATA_SIZE) indata[stream_length] = byte;
        if (printer)
            take_printer_byte(r, byte);
        else
            take_fixed_byte(r, byte);
        r->before_previous = r->previous;
        r->previous = byte;
        ++r->bytes_received;
        if (stream_length < INDATA_SIZE) ++stream_length;
        if (!printer) ++r->packet_position;
    }
    if (printer) {
        // The fixed answer again, for whoever receives next.
        reply_length = FIXED_REPLY_LENGTH;
        set_status_levels(0);
    }
}
