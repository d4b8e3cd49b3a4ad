/*
 * Collects UTF-16 units up to the terminating zero and converts them together, so surrogate pairs
 * stay whole.
 */
#include "win32/template_reader.h"

#include "host/text.h"

namespace win32 {

std::string ByteReader::text() {
    std::u16string units;
    for (;;) {
        // A single leftover byte also ends the text; the units read so far are still returned.
        if (at_ + 2 > bytes_.size()) {
            failed_ = true;
            at_ = bytes_.size();
            break;
        }
        char16_t c = u16();
        if (c == 0) break;
        units += c;
    }
    return host::utf8FromUtf16(units);
}

}  // namespace win32
