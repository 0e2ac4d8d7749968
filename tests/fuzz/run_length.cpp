// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the run-length decoder with any coded field. Every byte gives 0
// to 129 copies; a decoder between runs is as good as a new one, so the
// field decodes the same whole or cut wherever the decoder is complete.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/run_length.h"

namespace {

std::vector<uint8_t> decode(RunLengthDecoder *decoder, const uint8_t *data, size_t size,
                            std::vector<size_t> *complete_at) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < size; ++i) {
        if (complete_at != nullptr && run_length_complete(*decoder)) complete_at->push_back(i);
        uint8_t value = 0;
        int count = run_length_feed(decoder, data[i], &value);
        if (count < 0 || count > 129) abort();
        bytes.insert(bytes.end(), size_t(count), value);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RunLengthDecoder whole;
    std::vector<size_t> complete_at;
    std::vector<uint8_t> expected = decode(&whole, data, size, &complete_at);
    if (expected.size() > size * 129) abort();
    if (size > 0 && (complete_at.empty() || complete_at[0] != 0)) abort();
    // Cut at one of the places between runs, chosen by the input.
    size_t cut = complete_at.empty() ? 0 : complete_at[data[0] % complete_at.size()];
    RunLengthDecoder first, second;
    std::vector<uint8_t> bytes = decode(&first, data, cut, nullptr);
    if (!run_length_complete(first)) abort();
    std::vector<uint8_t> rest = decode(&second, data + cut, size - cut, nullptr);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    if (bytes != expected || run_length_complete(second) != run_length_complete(whole)) abort();
    return 0;
}
