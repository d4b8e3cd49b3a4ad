// libFuzzer target for the icon resource readers: any bytes, read as an icon directory and as an
// icon image, are read or refused, never crash or read outside them (AddressSanitizer watches),
// and an image is as large as its header says and no larger than an icon can be.
#include <cstdint>
#include <cstdlib>

#include "win32/icon_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto entries = win32::parseIconGroup({data, size})) {
        if (6 + entries->size() * 14 > size) std::abort();
        for (const auto& e : *entries)
            if (e.width < 1 || e.width > 256 || e.height < 1 || e.height > 256) std::abort();
    }
    if (auto image = win32::decodeIconImage({data, size})) {
        if (image->width < 1 || image->width > 256 || image->height < 1 || image->height > 256) std::abort();
        if (image->pixels.size() != std::size_t(image->width) * std::size_t(image->height)) std::abort();
    }
    return 0;
}
