#include "win32/resource_module.h"

#include <cstdlib>
#include <map>
#include <string>

#include "host/text.h"
#include "win32api/errors.h"
#include "win32api/resource_constants.h"
#include "win32/resource_handles.h"
#include "win32/session.h"

namespace win32 {
namespace {

constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;

// "#128" names the number 128, as an integer resource would.
bool matches(const ResourceName& stored, LPCSTR wanted) {
    // Must come first, because an integer name is a number in a pointer and can't be read as text.
    // Null counts as 0, which the id != 0 test keeps from matching entries without a number.
    if (IS_INTRESOURCE(wanted)) return stored.id != 0 && stored.id == reinterpret_cast<std::uintptr_t>(wanted);
    if (wanted[0] == '#') {
        char* end = nullptr;
        unsigned long id = std::strtoul(wanted + 1, &end, 10);
        // A bare "#" or "#12x" matches nothing; neither falls through to the text comparison.
        return wanted[1] != '\0' && *end == '\0' && stored.id != 0 && stored.id == id;
    }
    return stored.text && host::equalIgnoringCase(stored.text, wanted);
}

bool ownModule(HMODULE module) { return !module || module == session().instance(); }

const ResourceEntry* entryOf(const std::map<std::uint32_t, const ResourceEntry*>& table, std::uint32_t value) {
    auto found = table.find(value);
    return found == table.end() ? nullptr : found->second;
}

std::uint32_t handleFor(std::map<const ResourceEntry*, std::uint32_t>& values,
                        std::map<std::uint32_t, const ResourceEntry*>& entries, const ResourceEntry* entry) {
    // Inserts only when the entry is new, so finding the same resource again returns the same
    // handle.
    auto [it, fresh] = values.try_emplace(entry, 0);
    if (fresh) {
        it->second = session().newHandleValue();
        entries[it->second] = entry;
    }
    return it->second;
}

}  // namespace

const ResourceEntry* findResource(const ResourceModule& module, LPCSTR name, LPCSTR type) {
    const ResourceEntry* best = nullptr;
    int bestRank = 3;
    for (const ResourceEntry& e : module.entries) {
        if (!matches(e.type, type) || !matches(e.name, name)) continue;
        // The lowest rank wins: neutral, then US English (1 << 10 | 9 = 0x409), then the rest. The
        // strict comparison below keeps the first entry among equals.
        int rank = e.language == 0 ? 0 : e.language == (SUBLANG_ENGLISH_US << 10 | LANG_ENGLISH) ? 1 : 2;
        if (rank < bestRank) best = &e, bestRank = rank;
    }
    return best;
}

DWORD missingResourceError(LPCSTR type) {
    const ResourceModule* module = session().resources();
    if (!module || module->entries.empty()) return ERROR_RESOURCE_DATA_NOT_FOUND;
    bool typeKnown = false;
    for (const ResourceEntry& e : module->entries) typeKnown = typeKnown || matches(e.type, type);
    return typeKnown ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
}

std::span<const std::uint8_t> resourceBytes(LPCSTR name, LPCSTR type) {
    const ResourceModule* module = session().resources();
    const ResourceEntry* entry = module ? findResource(*module, name, type) : nullptr;
    return entry ? entry->bytes() : std::span<const std::uint8_t>{};
}

}  // namespace win32

using namespace win32;

HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    session().journal().call("FindResourceA", hModule, resourceNameArg(lpName), resourceNameArg(lpType));
    if (!ownModule(hModule)) {
        session().setLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const ResourceModule* module = session().resources();
    if (const ResourceEntry* entry = module ? findResource(*module, lpName, lpType) : nullptr) {
        auto& handles = session().resourceHandles();
        return HRSRC(handleFor(handles.infoOf, handles.byInfo, entry));
    }
    session().setLastError(missingResourceError(lpType));
    return nullptr;
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
    session().journal().call("LoadResource", hModule, hResInfo);
    auto& handles = session().resourceHandles();
    const ResourceEntry* entry = entryOf(handles.byInfo, hResInfo.value);
    if (!ownModule(hModule) || !entry) {
        session().setLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return HGLOBAL(handleFor(handles.dataOf, handles.byData, entry));
}

LPVOID LockResource(HGLOBAL hResData) {
    session().journal().call("LockResource", hResData);
    const ResourceEntry* entry = entryOf(session().resourceHandles().byData, hResData.value);
    // Resources are read-only, as in a mapped image; the signature is the platform's.
    return entry ? const_cast<std::uint8_t*>(entry->data) : nullptr;
}

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    session().journal().call("SizeofResource", hModule, hResInfo);
    const ResourceEntry* entry = entryOf(session().resourceHandles().byInfo, hResInfo.value);
    if (!ownModule(hModule) || !entry) {
        session().setLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return DWORD(entry->size);
}
