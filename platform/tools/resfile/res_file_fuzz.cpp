// libFuzzer target for the .res reader: any bytes must be read or refused with FormatError, never
// crash or read outside them (AddressSanitizer watches), and what is read must turn into source.
#include <cstdint>
#include <cstdlib>

#include "res_file.h"
#include "source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<resfile::Resource> resources;
    try {
        resources = resfile::read({data, size});
    } catch (const resfile::FormatError&) {
        return 0;
    }
    std::size_t total = 0;
    for (const auto& r : resources) {
        // A text name ends at its first zero unit, so it holds no NUL to cut the generated literal.
        if (r.type.text.find('\0') != std::string::npos || r.name.text.find('\0') != std::string::npos) std::abort();
        total += r.data.size();
    }
    if (total > size) std::abort();
    (void)resfile::generateSource(resources, "f", "fuzz.rc");
    return 0;
}
