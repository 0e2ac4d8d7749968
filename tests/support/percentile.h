// SPDX-License-Identifier: GPL-3.0-or-later
// The value below which a share of the samples lies, for the benchmarks.
#pragma once

#include <algorithm>
#include <vector>

inline double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}
