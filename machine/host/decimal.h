// Numbers the user gives the machine (options, script steps): decimal
// digits only, so that 010 is ten and nothing wraps.
#pragma once

#include <string>

// True with *value when `text` is digits (after a '-' only where `min` is
// negative) whose value lies in min..max.
inline bool parse_decimal(const std::string &text, long long min, long long max, long long *value) {
    size_t at = min < 0 && !text.empty() && text[0] == '-' ? 1 : 0;
    if (at == text.size()) return false;
    unsigned long long magnitude = 0;
    for (size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + unsigned(text[i] - '0');
        // Past any bound long before it could wrap.
        if (magnitude > 1'000'000'000'000'000'000ULL) return false;
    }
    long long number =
        at == 1 ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (number < min || number > max) return false;
    *value = number;
    return true;
}
