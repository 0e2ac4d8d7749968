// SPDX-License-Identifier: GPL-3.0-or-later
// A COM port's USB board is known on Windows by what its device instance id
// holds, as on Linux by its sysfs attributes: vendor, product and serial
// number, and no serial number where Windows made the id up.
#include <gtest/gtest.h>

#include "common/serial_setupapi.h"

namespace {

TEST(SerialSetupApi, AUsbBoardIsKnownByItsInstanceId) {
    struct Case {
        const char *id, *identity;
    } const cases[] = {
        {"USB\\VID_2341&PID_0043\\85736323838351F0E1A1", "2341:0043 serial 85736323838351F0E1A1"},
        {"USB\\VID_1A86&PID_7523\\5&2B4A3E1&0&2", "1a86:7523"},
        {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "0403:6001 serial A50285BIA"},
        {"FTDIBUS\\VID_0403+PID_6001", "0403:6001"},
        {"USB\\VID_2E8A&PID_000A", "2e8a:000a"},
        {"ACPI\\PNP0501\\1", ""},
        {"USB\\VID_12", ""},
    };
    for (const Case &each : cases)
        EXPECT_EQ(usb_identity_of_instance(each.id), each.identity) << each.id;
}

} // namespace
