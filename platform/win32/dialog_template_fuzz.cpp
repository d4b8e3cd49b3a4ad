// libFuzzer target for the dialog template reader: any bytes are read or refused with a reason,
// never crash or read outside them (AddressSanitizer watches), and what is read fits in them.
#include <cstdint>
#include <cstdlib>

#include "win32/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    auto t = win32::parseDialogTemplate({data, size}, &why);
    if (!t) {
        if (why.empty()) std::abort();
        return 0;
    }
    // Each item takes at least 24 bytes, and its creation data comes from the input.
    std::size_t extra = 0;
    for (const auto& item : t->items) extra += item.extra.size();
    if (t->items.size() * 24 + extra > size) std::abort();
    return 0;
}
