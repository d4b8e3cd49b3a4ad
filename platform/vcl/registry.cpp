#include "vcl/registry.h"

#include <algorithm>
#include <vector>

#include <windows.h>
#include "classlib/run.h"

TRegistry::TRegistry(REGSAM AAccess) : Access(AAccess) {}

TRegistry::~TRegistry() {
    // Journaled so that a program's order of release around its other calls can be seen.
    classlib::journalCall("TRegistry.Free");
    CloseKey();
}

bool TRegistry::OpenKey(const AnsiString& Key, bool CanCreate) {
    const bool fromRoot = !Key.empty() && Key[0] == '\\';
    const AnsiString path = fromRoot ? Key.substr(1) : Key;
    const HKEY base = (!fromRoot && currentKey_) ? currentKey_ : RootKey;
    HKEY opened;
    LSTATUS status;
    if (CanCreate) {
        DWORD disposition = 0;
        status = RegCreateKeyExA(base, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, Access, nullptr,
                                 &opened, &disposition);
    } else {
        status = RegOpenKeyExA(base, path.c_str(), 0, Access, &opened);
    }
    if (status != ERROR_SUCCESS) return false;
    CloseKey();
    currentKey_ = opened;
    return true;
}

void TRegistry::CloseKey() {
    if (!currentKey_) return;
    RegCloseKey(currentKey_);
    currentKey_ = nullptr;
}

AnsiString TRegistry::ReadString(const AnsiString& Name) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The size first, without a buffer; a value that is not there counts as size -1.
    long length = RegQueryValueExA(currentKey_, Name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS
                      ? static_cast<long>(size)
                      : -1;
    if (length <= 0) return "";
    std::vector<char> data(static_cast<std::size_t>(length));
    DWORD dataSize = size;
    if (RegQueryValueExA(currentKey_, Name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()),
                         &dataSize) != ERROR_SUCCESS)
        throw ERegistryException(Exception::Format("Failed to get data for '%s'", {Name}));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException(Exception::Format("Invalid data type for '%s'", {Name}));
    const auto end = data.begin() + std::min<std::size_t>(dataSize, data.size());
    return AnsiString(data.begin(), std::find(data.begin(), end, '\0'));
}
