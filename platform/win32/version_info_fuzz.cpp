// libFuzzer target for the version resource reader: any bytes are read or refused with a reason,
// never crash, read outside them (AddressSanitizer watches) or recurse without end.
#include <cstdint>
#include <cstdlib>

#include "win32api/resource_constants.h"
#include "win32/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    auto info = win32::parseVersionInfo({data, size}, &why);
    if (!info) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (info->fixed.signature != VS_FFI_SIGNATURE) std::abort();
    // Every text comes out of the input: UTF-16 turns into at most half again as many UTF-8 bytes.
    std::size_t text = 0;
    for (const auto& table : info->stringTables) {
        text += table.language.size();
        for (const auto& [key, value] : table.strings) text += key.size() + value.size();
    }
    if (text > size * 3 / 2) std::abort();
    if (info->translations.size() * 4 > size) std::abort();
    return 0;
}
