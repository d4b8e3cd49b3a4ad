// InitCommonControls(Ex): makes the common control classes (here the progress bar) known.
#include "win32/common_controls.h"

#include "win32/controls.h"
#include "win32/session.h"

namespace win32 {
namespace {
struct CommonControls {
    bool ready = false;
};
}  // namespace

bool commonControlsReady() { return session().state<CommonControls>().ready; }

}  // namespace win32

using namespace win32;

void InitCommonControls() {
    session().journal().call("InitCommonControls");
    session().state<CommonControls>().ready = true;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    session().journal().call("InitCommonControlsEx",
                             init ? Raw{"{" + std::to_string(init->dwSize) + ", " + journalArg(Hex{init->dwICC}) + "}"}
                                  : Raw{"NULL"});
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    if (init->dwICC & ICC_PROGRESS_CLASS) session().state<CommonControls>().ready = true;
    return TRUE;
}
