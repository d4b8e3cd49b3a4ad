#include "win32/modal_loop.h"

#include "win32/window_calls.h"

namespace win32 {

bool runModalLoop(const std::function<bool()>& ended, const std::function<bool(MSG&)>& preTranslate) {
    MSG msg{};
    // Tested before each fetch, so a dispatched handler can end the loop without another message
    // arriving.
    while (!ended()) {
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            messageQueue().postQuit(static_cast<int>(msg.wParam));
            return false;
        }
        if (preTranslate && preTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

DisabledOwner::DisabledOwner(HWND owner) {
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        owner_ = owner;
    }
}

void DisabledOwner::enable() {
    if (owner_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    // Forgetting the owner makes a second call, such as the destructor's, do nothing.
    owner_ = HWND{};
}

}  // namespace win32
