// libFuzzer target for ExtractBrowserPath: any text must leave a NUL-terminated result inside an
// exactly sized buffer (AddressSanitizer watches its end), the text untouched, and the result a
// piece of the text.
#include "browser_path.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    const std::string before(text.get());

    const std::unique_ptr<char[]> path(new char[BrowserPathSize]);
    ExtractBrowserPath(text.get(), path.get());

    if (std::memchr(path.get(), '\0', BrowserPathSize) == nullptr) std::abort();
    if (before != text.get()) std::abort();
    if (before.find(path.get()) == std::string::npos) std::abort();
    return 0;
}
