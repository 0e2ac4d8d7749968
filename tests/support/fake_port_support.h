// SPDX-License-Identifier: GPL-3.0-or-later
// A fake port device in place of the kernel's, for the length of a test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "machine/core/machine.h"
#include "tests/support/fake_ppdev.h"

class FakePort {
  public:
    // pins may lie in shared memory; by default the port has its own.
    explicit FakePort(FakePortSetup port_setup = {}, FakePortPins *shared_pins = nullptr)
        : setup(std::move(port_setup)), pins(shared_pins ? shared_pins : &own_pins) {
        use_port_device([this] { return std::make_unique<FakePortDevice>(pins, setup); });
    }
    ~FakePort() { use_port_device(nullptr); }
    FakePortSetup setup;
    FakePortPins *pins;

  private:
    FakePortPins own_pins;
};

// machine_start on these words, "pixor" first.
inline int start_machine(std::vector<std::string> words) {
    words.insert(words.begin(), "pixor");
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return machine_start(int(words.size()), argv.data());
}
