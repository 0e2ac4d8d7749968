// SPDX-License-Identifier: GPL-3.0-or-later
// A booted machine for device tests, and the monitor's view of it.
#pragma once

#include <memory>

#include "machine/core/machine.h"
#include "machine/pc/scanout.h"
#include "tests/support/test_support.h"

class DeviceTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        boot(MachineConfig{});
    }
    void TearDown() override {
        machine_shutdown();
        ProgramTest::TearDown();
    }
    // The test is the user: no virtual user closes the window.
    void boot(MachineConfig config) {
        machine_shutdown();
        config.press_space_when_quiet = false;
        machine_boot(std::move(config));
    }
    void boot_script(const std::string &text) {
        MachineConfig config;
        std::string error;
        ASSERT_TRUE(parse_script(text, "test", &config.steps, &error)) << error;
        config.scripted = true;
        boot(std::move(config));
    }
    static Frame frame() {
        auto scanout = std::make_unique<Scanout>();
        scanout_capture(scanout.get());
        Frame shown;
        scanout_render(*scanout, &shown);
        return shown;
    }
};
