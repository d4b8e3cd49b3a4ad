// Keys pressed as the compositor's own input, through KWin's org_kde_kwin_fake_input Wayland
// protocol: what a person's keyboard would do, seen by KWin's global shortcuts before any window.
// The protocol code is generated from the XML of plasma-wayland-protocols at build time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;

namespace kde {

class FakeInput {
public:
    // Connects to the compositor's socket (an absolute path); throws std::runtime_error when it
    // cannot, or when the compositor offers no fake input that presses keys (version 4).
    explicit FakeInput(const std::string& socket);
    ~FakeInput() { disconnect(); }
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    // Presses the keys (Linux input codes, e.g. KEY_LEFTCTRL, KEY_F12) in order, releases them in
    // the reverse order, and returns once the compositor has handled all of it (a round trip).
    bool chord(std::initializer_list<std::uint32_t> keys);

private:
    void disconnect();
    static void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    org_kde_kwin_fake_input* input_ = nullptr;
};

}  // namespace kde
