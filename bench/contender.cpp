#include "contender.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace bench {
namespace {

constexpr uint32_t kF12 = 0xffc9, kControl = 0xffe3, kEscape = 0xff1b;
constexpr int64_t kMillisecond = 1000000;
constexpr int64_t kStartupLimit = 10000 * kMillisecond;
constexpr int64_t kAnswerLimit = 1000 * kMillisecond;  // a press unanswered this long is a miss
constexpr int64_t kQuietAfterStart = 300 * kMillisecond;
constexpr int kMenuLimitMs = 5000;

void pollFor(int fd, int64_t nanos) {
    pollfd p{fd, POLLIN, 0};
    timespec wait{time_t(nanos / 1000000000), long(nanos % 1000000000)};
    ppoll(&p, 1, &wait, nullptr);
}

}  // namespace

int64_t monotonicNanos() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

Contender::Contender(Probe& probe, const std::string& display, const std::string& fifo,
                     const std::vector<std::string>& command, const std::vector<std::string>& environment,
                     const std::string& log, bool icon)
    : probe_(probe), menuGrabs_(display) {
    // The reading end and a writer of our own, so that the FIFO never reports its end.
    fifo_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    keepOpen_ = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo_ < 0 || keepOpen_ < 0) throw std::runtime_error("cannot open " + fifo);
    xcb_connection_t* c = probe_.get();
    probe_.selectEvents(probe_.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    for (xcb_generic_event_t* stale; (stale = xcb_poll_for_event(c));) std::free(stale);
    const xcb_keycode_t f12 = probe_.keycode(kF12);

    // The grab is seen through RECORD (never tried: that could refuse the contender's own), and
    // nothing is pressed before it: a press amid a client's grabs can freeze some clients' keyboards.
    const int64_t start = monotonicNanos();
    process_ = host::x11::testing::Process(command, environment, log);
    int64_t grabbed = -1, docked = -1;
    xcb_window_t candidate = 0;
    while (monotonicNanos() - start < kStartupLimit && (grabbed < 0 || (icon && docked < 0))) {
        pollfd p[2] = {{menuGrabs_.descriptor(), POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
        poll(p, 2, 1);
        if (grabbed < 0 && menuGrabs_.keyGrabbed(f12, XCB_MOD_MASK_CONTROL)) grabbed = monotonicNanos() - start;
        // Docked: a window moved off the root into another, then viewable.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_REPARENT_NOTIFY) {
                auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
                if (r->event == probe_.root() && r->parent != probe_.root() && !candidate) {
                    candidate = r->window;
                    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c, candidate, XCB_CW_EVENT_MASK, &mask);
                }
            }
            std::free(e);
        }
        if (icon && candidate && docked < 0 && probe_.viewable(candidate)) docked = monotonicNanos() - start;
    }
    if (grabbed >= 0) grabMs = double(grabbed) / 1e6;
    if (docked >= 0) {
        dockMs = double(docked) / 1e6;
        icon_ = candidate;
    }
    for (int tries = 1; grabbed >= 0 && !answered && tries <= 3; ++tries) {
        nextRecord(monotonicNanos() + kQuietAfterStart / 3);  // the rest of the grabs, before the first press
        const int64_t sent = monotonicNanos();
        pressControlF12();
        for (std::optional<int64_t> record; !answered && (record = nextRecord(sent + kAnswerLimit));)
            answered = *record >= sent;
    }
    while (nextRecord(monotonicNanos() + kQuietAfterStart)) {
    }  // anything still in flight
}

Contender::~Contender() {
    process_.stop();
    close(fifo_);
    close(keepOpen_);
}

// One whole Ctrl+F12 stroke in a single write, as a keyboard sends it.
void Contender::pressControlF12() {
    xcb_connection_t* c = probe_.get();
    const xcb_keycode_t control = probe_.keycode(kControl), f12 = probe_.keycode(kF12);
    xcb_test_fake_input(c, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_PRESS, f12, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, f12, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

// The start time of the next recorder line, waiting until deadline; lines already read come first.
std::optional<int64_t> Contender::nextRecord(int64_t deadline) {
    for (;;) {
        if (const std::size_t newline = pending_.find('\n'); newline != std::string::npos) {
            long long seconds = 0;
            long nanoseconds = 0;
            std::sscanf(pending_.c_str(), "%lld.%ld", &seconds, &nanoseconds);
            pending_.erase(0, newline + 1);
            return int64_t(seconds) * 1000000000 + nanoseconds;
        }
        const int64_t left = deadline - monotonicNanos();
        if (left <= 0) return std::nullopt;
        pollFor(fifo_, left);
        char buffer[4096];
        const ssize_t n = read(fifo_, buffer, sizeof buffer);
        if (n > 0) pending_.append(buffer, std::size_t(n));
    }
}

std::vector<PressResult> Contender::press(int count, int gapMinMs, int gapMaxMs) {
    std::vector<PressResult> results;
    for (int i = 0; i < count; ++i) {
        const int64_t sent = monotonicNanos();
        pressControlF12();
        PressResult result;
        std::optional<int64_t> answer;
        for (std::optional<int64_t> record; !answer && (record = nextRecord(sent + kAnswerLimit));)
            if (*record >= sent) answer = *record;  // older lines answer a press already missed
        if (answer) result.latencyMs = double(*answer - sent) / 1e6;
        const int64_t gap = (gapMinMs + (gapMaxMs > gapMinMs ? std::rand() % (gapMaxMs - gapMinMs + 1) : 0)) * kMillisecond;
        const int64_t next = (answer ? *answer : monotonicNanos()) + gap;
        for (std::optional<int64_t> record; (record = nextRecord(next));) result.duplicates += *record >= sent;
        results.push_back(result);
    }
    return results;
}

// Two clicks at one place within the double-click time are a double click, on which the menu does
// not open (as on Windows): clicks alternate between two points further apart than that area.
void Contender::clickIcon(int button) {
    const host::Point origin = probe_.rootOrigin(icon_);
    const host::Rect size = probe_.geometry(icon_);
    probe_.moveTo({origin.x + size.width() / 2 + (clicks_++ % 2 ? 3 : -3), origin.y + size.height() / 2});
    probe_.button(button, true);
    probe_.button(button, false);
}

// Opens the icon's menu with a right click and leaves it with the key; empty when both happened.
std::string Contender::useMenu(uint32_t keysym) {
    xcb_window_t popup = 0;
    const auto shownPopup = [&] {
        for (xcb_window_t window : probe_.children(probe_.root()))
            if (probe_.overrideRedirect(window) && probe_.viewable(window)) return window;
        return xcb_window_t(0);
    };
    clickIcon(3);
    if (!probe_.waitUntil([&] { return (popup = shownPopup()) != 0; }, kMenuLimitMs)) return "the menu did not open";
    // Keys reach a menu once it holds the keyboard, as a person's would.
    if (!probe_.waitUntil([&] { return menuGrabs_.keyboardGrabbedBy(popup); }, kMenuLimitMs, menuGrabs_.descriptor()))
        return "the menu did not take the keyboard";
    probe_.tap(keysym);
    if (!probe_.waitUntil([&] { return !probe_.viewable(popup); }, kMenuLimitMs)) return "the menu did not close";
    return {};
}

std::string Contender::menuCycles(int count) {
    if (!icon_) return "no docked icon";
    for (int i = 0; i < count; ++i)
        for (uint32_t key : {uint32_t('d'), uint32_t('e'), kEscape})  // &Disable, &Enable, dismiss
            if (std::string failure = useMenu(key); !failure.empty()) return "cycle " + std::to_string(i) + ": " + failure;
    return {};
}

std::string Contender::closeFromMenu() {
    if (!icon_) return "no docked icon";
    if (std::string failure = useMenu('c'); !failure.empty()) return failure;  // &Close
    const std::optional<int> status = process_.waitExit(30000);
    if (!status) return "still running";
    return "exit " + std::to_string(*status);
}

}  // namespace bench
