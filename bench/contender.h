// One contender of the benchmark (harnolt, the floor, sxhkd, xbindkeys) on the toolkit's X server:
// started, timed until its Ctrl+F12 grab (and tray icon) is in place, then pressed through XTEST,
// each press matched with the lines harnolt-recorder writes into a FIFO when it starts. Every time
// is CLOCK_MONOTONIC, the clock the recorder writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/x11/testing/grab_watch.h"
#include "host/x11/testing/process.h"
#include "host/x11/testing/x_server.h"

namespace bench {

using host::x11::testing::Probe;

int64_t monotonicNanos();

struct PressResult {
    std::optional<double> latencyMs;  // none: a miss (no answer within a second)
    int duplicates = 0;               // further starts before the next press
};

class Contender {
public:
    // Starts the command with the environment changes, output to log; waits (at most 10 s) for its
    // grab, and with icon for its docked tray icon, then presses until a first press is answered
    // (three tries). fifo is the recorder's HARNOLT_RECORD.
    Contender(Probe& probe, const std::string& display, const std::string& fifo, const std::vector<std::string>& command,
              const std::vector<std::string>& environment, const std::string& log, bool icon);
    ~Contender();

    pid_t pid() const { return process_.pid(); }
    bool running() { return process_.running(); }
    std::optional<double> grabMs, dockMs;
    bool answered = false;

    std::vector<PressResult> press(int count, int gapMinMs, int gapMaxMs);
    // count times: open the icon's menu and choose Disable, then Enable, then leave it with Escape;
    // empty when all went well, else what failed.
    std::string menuCycles(int count);
    // Chooses Close from the icon's menu; its exit status, or what failed.
    std::string closeFromMenu();
    void stop() { process_.stop(); }

private:
    std::optional<int64_t> nextRecord(int64_t deadline);
    void pressControlF12();
    std::string useMenu(uint32_t keysym);
    void clickIcon(int button);

    Probe& probe_;
    host::x11::testing::GrabWatch menuGrabs_;
    int fifo_ = -1, keepOpen_ = -1;
    std::string pending_;
    uint32_t icon_ = 0;
    int clicks_ = 0;
    host::x11::testing::Process process_;
};

}  // namespace bench
