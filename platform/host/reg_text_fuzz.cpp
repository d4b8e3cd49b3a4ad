// libFuzzer target for the .reg text of a hive: any bytes either are refused with a line number
// or read into a tree whose written form reads back to an equal tree and writes the same text
// again. Nothing may crash, however deep or long the names.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/reg_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE";
    host::RegistryTree tree;
    try {
        host::mergeRegText(tree, std::string_view(reinterpret_cast<const char*>(data), size), kRoot);
    } catch (const host::RegTextError& e) {
        if (e.line() == 0) std::abort();
        return 0;
    }
    const std::string text = host::toRegText(tree, kRoot);
    host::RegistryTree back;
    try {
        host::mergeRegText(back, text, kRoot);
    } catch (const host::RegTextError&) {
        std::abort();  // what was written must read
    }
    if (!(back == tree)) std::abort();
    if (host::toRegText(back, kRoot) != text) std::abort();
    host::RegistryTree copy = back;
    if (!(copy == tree)) std::abort();
    return 0;
}
