// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/dump.h"

#include <cstdio>

#include "app/state.h"
#include "machine/files.h"

// Every line shows indata[i] and outdata[i]; neither buffer goes further.
constexpr uint16_t DUMP_LIMIT = INDATA_SIZE < OUTDATA_SIZE ? INDATA_SIZE : OUTDATA_SIZE;

void format_bits(uint8_t byte, char *text) {
    for (int bit = 0; bit < 8; ++bit) text[bit] = (byte & (0x80 >> bit)) != 0 ? '1' : '0';
}

void dump_stream(uint16_t count) {
    FileReplacement file;
    if (!replace_begin(&file, "Data.out", "w")) return;
    FILE *out = file.stream;
    if (count > DUMP_LIMIT) count = DUMP_LIMIT;

    uint16_t position = 1;
    // Until the first phase is cut short or given a command, it runs to 100.
    uint16_t phase_length = 100;
    uint16_t note_position = 3;
    uint8_t note_value = 129;
    // Starts at a full data packet's length although no header has been seen.
    uint16_t data_length = 640;
    uint16_t running_sum = 0;
    bool synchronised = false;
    char bits[9] = {};

    for (int i = 0; i < count; ++i) {
        uint8_t v = indata[i];
        // The first byte has no predecessor; it is always at position 1, where u is not used.
        uint8_t u = i > 0 ? indata[i - 1] : 0;
        format_bits(v, bits);
        std::fprintf(out, "%03i %s %03i %03i", v, bits, position, outdata[i]);

        // The data length stays set after its field: any later phase of that length
        // is dumped as a data field too, on purpose.
        if (phase_length == data_length) {
            // Never reset, and wraps at 16 bits, on purpose.
            running_sum = uint16_t(running_sum + v);
            std::fprintf(out, "<<<< %u", unsigned(running_sum));
        } else if (position == 2) {
            if (u == 0x88 && v == 0x33) {
                synchronised = true;
            } else {
                phase_length = 4;
                note_position = 3;
                note_value = 129;
            }
        } else if (position == 3 && synchronised) {
            // Once synchronised, the third byte of every phase is read as a command,
            // also in phases that did not begin with sync bytes; kept as is.
            switch (v) {
            case 0x01:
            case 0x0F:
                phase_length = 10;
                note_position = 9;
                note_value = 129;
                break;
            case 0x02:
                phase_length = 14;
                note_position = 13;
                note_value = 129;
                break;
            case 0x04:
                phase_length = 6;
                note_position = 999;
                note_value = 231;
                break;
            default:
                // An unknown command keeps the phase as it is (100 for the first one).
                break;
            }
        }

        if (position == note_position) {
            std::fprintf(out, " (OUT-%03i) ", note_value);
            if (phase_length == 4) {
                note_position = 4;
                note_value = 8;
            } else if (phase_length == 10) {
                note_position = 10;
                note_value = 6;
            }
        }

        if (position == phase_length) {
            std::fputs("------------------\n", out);
            position = 0;
            // Any phase of length 6 is taken for a data header, a data field of 6 too.
            if (phase_length == 6) {
                // Any 16-bit length: beyond the stream's end the rest is one data field.
                data_length = uint16_t(v * 256 + u);
                // A zero length stays the data length; only the next phase gets 4.
                phase_length = data_length == 0 ? 4 : data_length;
            } else {
                phase_length = 4;
            }
        } else {
            std::fputc('\n', out);
        }
        // Counts on past 999 within long phases; printed at its full width.
        ++position;
    }
    replace_commit(&file);
}
