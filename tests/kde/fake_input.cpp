/*
 * Opens a Wayland connection, takes the compositor's fake input from its registry and sends key
 * events through it. The constructor's round trip runs announced, which sets input_; chord uses
 * input_ without checking it. The destructor and a failing constructor both clean up through
 * disconnect.
 */
#include "fake_input.h"

#include <wayland-client.h>

#include <stdexcept>
#include <vector>

#include "fake-input-client-protocol.h"

namespace kde {
namespace {

constexpr std::uint32_t kKeyboardKeySince = 4;  // keyboard_key came with version 4
constexpr std::uint32_t kPressed = 1;           // wl_keyboard's key_state values
constexpr std::uint32_t kReleased = 0;

}  // namespace

void FakeInput::announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version) {
    auto* self = static_cast<FakeInput*>(data);
    // A global below version 4 is passed over, so input_ stays null and the constructor throws.
    if (std::string(interface) != org_kde_kwin_fake_input_interface.name || version < kKeyboardKeySince) return;
    self->input_ = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kKeyboardKeySince));
}

FakeInput::FakeInput(const std::string& socket) {
    display_ = wl_display_connect(socket.c_str());
    if (!display_) throw std::runtime_error("no Wayland compositor at " + socket);
    // Static because libwayland keeps the pointer, not a copy.
    static const wl_registry_listener listener{&FakeInput::announced, [](void*, wl_registry*, std::uint32_t) {}};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    if (wl_display_roundtrip(display_) < 0 || !input_) {
        // The destructor does not run when the constructor throws.
        disconnect();
        throw std::runtime_error("the compositor at " + socket + " offers no org_kde_kwin_fake_input that presses keys");
    }
    // KWin grants fake input to whoever asks (a desktop could ask the user here).
    org_kde_kwin_fake_input_authenticate(input_, "harnolt tests", "presses the launcher's hot key");
}

// Proxies go before the connection they belong to; the null checks allow for a half-built object.
void FakeInput::disconnect() {
    if (input_) org_kde_kwin_fake_input_destroy(input_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
    input_ = nullptr;
    registry_ = nullptr;
    display_ = nullptr;
}

bool FakeInput::chord(std::initializer_list<std::uint32_t> keys) {
    const std::vector<std::uint32_t> order(keys);
    for (std::uint32_t key : order) org_kde_kwin_fake_input_keyboard_key(input_, key, kPressed);
    // For Ctrl, F12 the events are Ctrl down, F12 down, F12 up, Ctrl up.
    for (auto key = order.rbegin(); key != order.rend(); ++key)
        org_kde_kwin_fake_input_keyboard_key(input_, *key, kReleased);
    // Requests may sit in the client's buffer until this flushes them; false means the connection
    // failed.
    return wl_display_roundtrip(display_) >= 0;
}

}  // namespace kde
