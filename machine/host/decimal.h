// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers the user gives the machine (options, script steps): decimal
// digits only, so that 010 is ten and nothing wraps.
#pragma once

#include <cstddef>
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

// A number among a peer's settings, "KEY=VALUE", and its range.
struct NumberOption {
    const char *key;
    long long min, max;
};

// The option of the table that item's KEY names, with its VALUE in
// *value; null, with the user's line in *error, when it names none or the
// value is not in its range.
template <size_t N>
const NumberOption *parse_number_option(const NumberOption (&table)[N], const std::string &peer,
                                        const std::string &item, long long *value,
                                        std::string *error) {
    size_t equals = item.find('=');
    std::string key = item.substr(0, equals);
    const NumberOption *option = nullptr;
    for (const NumberOption &candidate : table)
        if (key == candidate.key) option = &candidate;
    if (option == nullptr) {
        *error = "unknown " + peer + " option '" + item + "'";
        return nullptr;
    }
    std::string text = equals == std::string::npos ? "" : item.substr(equals + 1);
    if (!parse_decimal(text, option->min, option->max, value)) {
        *error = "bad value in " + peer + " option '" + item + "' (a decimal number, " +
                 std::to_string(option->min) + " to " + std::to_string(option->max) + ")";
        return nullptr;
    }
    return option;
}
