// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/run_length.h"

// Decodes run-length data one byte per call: a control byte sets up literals or a repeat in the
// decoder, and the calls after it use them up.
int run_length_feed(RunLengthDecoder *decoder, uint8_t byte, uint8_t *value) {
    if (decoder->repeat_next) {
        decoder->repeat_next = false;
        *value = byte;
        return decoder->repeat_count;
    }
    if (decoder->literals_left > 0) {
        --decoder->literals_left;
        *value = byte;
        return 1;
    }
    if (byte < 0x80) {
        decoder->literals_left = uint8_t(byte + 1);
    } else {
        decoder->repeat_next = true;
        // 0x80 gives 2 and 0xFF gives 129.
        decoder->repeat_count = uint8_t(byte - 0x80 + 2);
    }
    return 0;
}

bool run_length_complete(const RunLengthDecoder &decoder) {
    return decoder.literals_left == 0 && !decoder.repeat_next;
}
