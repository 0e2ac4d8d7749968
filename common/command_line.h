// SPDX-License-Identifier: GPL-3.0-or-later
// What both tools say of a command-line word getopt_long did not take.
#pragma once

#include <getopt.h>

#include <string>

// "unknown option 'WORD'", "option '--NAME' is ambiguous" (a prefix of more
// than one) or "option '--NAME' takes no value" (a flag given "=VALUE").
// `options` ends with an entry whose name is null.
inline std::string option_refusal(const std::string &word, const option *options) {
    std::string name = word.substr(0, word.find('='));
    if (name.rfind("--", 0) == 0 && name.size() > 2) {
        std::string given = name.substr(2);
        int matches = 0;
        const option *exact = nullptr;
        for (const option *o = options; o->name != nullptr; ++o) {
            if (std::string(o->name).rfind(given, 0) == 0) ++matches;
            if (given == o->name) exact = o;
        }
        if (exact == nullptr && matches > 1) return "option '" + name + "' is ambiguous";
        if (word.find('=') != std::string::npos && (exact != nullptr || matches == 1))
            return "option '" + name + "' takes no value";
    }
    return "unknown option '" + word + "'";
}
