// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests on the stand-in printer board share: a test directory
// with the board's device in it, and what the board took.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/stand_in_printer_board.h"
#include "tests/support/test_support.h"

class PrinterBoardTest : public ProgramTest {
  protected:
    std::string device() const { return directory + "/ttyBOARD"; }
    StandInPrinterOptions options() const {
        StandInPrinterOptions options;
        options.link_path = device();
        return options;
    }
};

// No breach, no band left to lapse.
inline void expect_clean(const StandInPrinterBoard &board) {
    std::vector<std::string> breaches = board.breaches();
    EXPECT_TRUE(breaches.empty()) << breaches[0];
    EXPECT_EQ(board.lapsed_bands(), 0);
}

// The pictures of the prints one after the other, as one stretch of paper.
inline std::vector<uint8_t> printed_colours(const std::vector<StandInPrint> &prints) {
    std::vector<uint8_t> colours;
    for (const StandInPrint &print : prints)
        colours.insert(colours.end(), print.colours.begin(), print.colours.end());
    return colours;
}
