// The registry functions over the machine's hives.
//
// Journal lines, one per call; out-pointers (result key, disposition, type) are left off, keys
// print as the predefined root's name or the handle value, access masks in hex:
//   RegOpenKeyExA(key, "sub", options, 0xACCESS)
//   RegCreateKeyExA(key, "sub", reserved, "class", options, 0xACCESS, security)
//   RegQueryValueExA(key, "name", size)     size: *dataSize as passed in; NULL without a data buffer
//   RegSetValueExA(key, "name", reserved, type, data, size)
//                                           data: "text" for REG_SZ and REG_EXPAND_SZ, the number
//                                           for a 4-byte REG_DWORD, otherwise ptr or NULL
//   RegDeleteKeyA(key, "sub")   RegDeleteKeyExA(key, "sub", 0xACCESS, reserved)
//   RegDeleteValueA(key, "name")   RegCloseKey(key)
// On a 64-bit Windows a path below HKEY_LOCAL_MACHINE\Software is taken in the view the call
// names or, without one, in the program's own 32-bit view: there it lies under
// Software\WOW6432Node, and a handle names the key where it lies.
// security prints ptr or NULL; a NULL name prints NULL.
#include "win32api/registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "host/text.h"
#include "win32api/errors.h"
#include "win32/registry_handles.h"
#include "win32/session.h"

namespace win32 {
namespace {

// Rights that change the key or what is below it. The generic rights count as well, since they
// map onto these.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE_ACCESS |
                                0x00040000 /* WRITE_DAC */ | 0x00080000 /* WRITE_OWNER */ |
                                0x10000000 /* GENERIC_ALL */ | 0x40000000 /* GENERIC_WRITE */;

RegistryHandles& state() { return session().registryHandles(); }
host::Machine& machine() { return session().machine(); }

LONG errorOf(host::RegistryStatus status) {
    switch (status) {
        case host::RegistryStatus::Ok: return ERROR_SUCCESS;
        case host::RegistryStatus::AccessDenied: return ERROR_ACCESS_DENIED;
        case host::RegistryStatus::Damaged: return ERROR_BADDB;
        case host::RegistryStatus::StorageFailed: return ERROR_REGISTRY_IO_FAILED;
    }
    return ERROR_REGISTRY_IO_FAILED;
}

// Runs a look at the hive as stored now; the look's own answer, or the read's error.
template <class Look>
LONG readHive(host::Hive hive, Look look) {
    LONG answer = ERROR_SUCCESS;
    host::RegistryStatus status = machine().readRegistry(hive, [&](const host::RegistryTree& tree) { answer = look(tree); });
    return status == host::RegistryStatus::Ok ? answer : errorOf(status);
}

// One atomic change of the hive: the change answers ERROR_SUCCESS to have the hive stored, or
// an error to leave it as it was; a failed store is the call's error.
template <class Change>
LONG updateHive(host::Hive hive, Change change) {
    LONG answer = ERROR_SUCCESS;
    host::RegistryStatus status = machine().updateRegistry(hive, [&](host::RegistryTree& tree) {
        answer = change(tree);
        return answer == ERROR_SUCCESS;
    });
    if (answer != ERROR_SUCCESS) return answer;
    return errorOf(status);
}

// As readHive, for a look at one key: a large hive is not read whole for it.
template <class Look>
LONG readKey(host::Hive hive, const std::string& path, Look look) {
    LONG answer = ERROR_SUCCESS;
    host::RegistryStatus status =
        machine().readRegistryKey(hive, path, [&](const host::RegistryTree& tree) { answer = look(tree); });
    return status == host::RegistryStatus::Ok ? answer : errorOf(status);
}

LONG keyPresent(host::Hive hive, const std::string& path, LONG missing) {
    return readKey(hive, path, [&](const host::RegistryTree& tree) { return tree.keyExists(path) ? ERROR_SUCCESS : missing; });
}

std::optional<KeyRef> predefinedKey(HKEY key) {
    // The roots carry every right; whether the user may write is asked of the machine per call.
    if (key == HKEY_CLASSES_ROOT) return KeyRef{host::Hive::LocalMachine, "Software\\Classes", KEY_ALL_ACCESS, true};
    if (key == HKEY_LOCAL_MACHINE) return KeyRef{host::Hive::LocalMachine, "", KEY_ALL_ACCESS, true};
    if (key == HKEY_CURRENT_USER) return KeyRef{host::Hive::CurrentUser, "", KEY_ALL_ACCESS, true};
    return std::nullopt;
}

// The key a handle stands for, without looking at the hive: for a call whose own read or update
// finds a deleted key (ERROR_KEY_DELETED), so that it reads the hive once.
LONG resolveHandle(HKEY key, KeyRef& out) {
    if (auto root = predefinedKey(key)) {
        out = *root;
        return ERROR_SUCCESS;
    }
    auto found = state().open.find(key.value);
    if (found == state().open.end()) return ERROR_INVALID_HANDLE;
    out = found->second;
    return ERROR_SUCCESS;
}

// The key a handle stands for, or the error the call returns.
LONG resolve(HKEY key, KeyRef& out) {
    if (LONG error = resolveHandle(key, out)) return error;
    if (out.predefined) return ERROR_SUCCESS;
    return keyPresent(out.hive, out.path, ERROR_KEY_DELETED);
}

// The path of subKey below a key. NULL and "" name the key itself; a leading backslash or an
// empty name inside the path is a bad path name. One trailing backslash is allowed.
LONG subPath(const KeyRef& base, LPCSTR subKey, std::string& out) {
    std::string sub = subKey ? subKey : "";
    if (!sub.empty() && sub.front() == '\\') return ERROR_BAD_PATHNAME;
    if (!sub.empty() && sub.back() == '\\') sub.pop_back();
    if (sub.find("\\\\") != std::string::npos) return ERROR_BAD_PATHNAME;
    out = base.path.empty() || sub.empty() ? base.path + sub : base.path + '\\' + sub;
    return ERROR_SUCCESS;
}

// Where a path of HKEY_LOCAL_MACHINE lies in the view the access names. On a 64-bit Windows
// the 32-bit view of Software is Software\WOW6432Node, all but Software\Classes, which both
// views share; a path already there stays.
std::string inView(const KeyRef& base, std::string path, REGSAM access) {
    if (base.hive != host::Hive::LocalMachine || (access & KEY_WOW64_64KEY) ||
        machine().windowsKind() != host::WindowsKind::Windows64Bit)
        return path;
    constexpr std::string_view software = "Software\\";
    if (!host::startsWithIgnoringCase(path, software)) return path;
    const std::string_view below = std::string_view(path).substr(software.size());
    const std::string_view first = below.substr(0, below.find('\\'));
    if (host::equalIgnoringCase(first, "Classes") || host::equalIgnoringCase(first, host::kWow64Node)) return path;
    return path.insert(software.size(), std::string(host::kWow64Node) + "\\");
}

bool mayWrite(const KeyRef& key, REGSAM right) {
    return (key.access & right) != 0 && machine().mayWriteRegistry(key.hive);
}

HKEY openHandle(host::Hive hive, std::string path, REGSAM access) {
    HKEY handle(session().newHandleValue());
    state().open[handle.value] = KeyRef{hive, std::move(path), access, false};
    return handle;
}

Raw sizeArg(const BYTE* data, const DWORD* size) {
    return Raw{data && size ? std::to_string(*size) : "NULL"};
}

Raw dataArg(DWORD type, const BYTE* data, DWORD size) {
    if (data && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        const char* text = reinterpret_cast<const char*>(data);
        return Raw{journalArg(std::string(text, std::find(text, text + size, '\0')))};
    }
    if (data && type == REG_DWORD && size == 4) {
        DWORD v;
        std::memcpy(&v, data, 4);
        return Raw{std::to_string(v)};
    }
    return Raw{journalArg(static_cast<const void*>(data))};
}

}  // namespace
}  // namespace win32

using namespace win32;

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
    session().journal().call("RegOpenKeyExA", key, Quoted{subKey}, options, Hex{desired});
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyRef base;
    std::string path;
    if (LONG error = resolve(key, base)) return error;
    if (LONG error = subPath(base, subKey, path)) return error;
    path = inView(base, path, desired);
    if (LONG error = keyPresent(base.hive, path, ERROR_FILE_NOT_FOUND)) return error;
    if ((desired & kWriteRights) && !machine().mayWriteRegistry(base.hive)) return ERROR_ACCESS_DENIED;
    *result = openHandle(base.hive, path, desired);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM desired, const SECURITY_ATTRIBUTES* security, PHKEY result,
                        LPDWORD disposition) {
    session().journal().call("RegCreateKeyExA", key, Quoted{subKey}, reserved, Quoted{keyClass}, options,
                             Hex{desired}, static_cast<const void*>(security));
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyRef base;
    std::string path;
    if (LONG error = resolve(key, base)) return error;
    if (LONG error = subPath(base, subKey, path)) return error;
    path = inView(base, path, desired);
    bool exists = false;
    if (LONG error = readHive(base.hive, [&](const host::RegistryTree& tree) {
            exists = tree.keyExists(path);
            return ERROR_SUCCESS;
        }))
        return error;
    if (!exists) {
        // A new key needs the right to create below the key it is created under. Another
        // process may have made it meanwhile: then it is opened, not created.
        if (!mayWrite(base, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        LONG error = updateHive(base.hive, [&](host::RegistryTree& tree) -> LONG {
            if (tree.keyExists(path)) {
                exists = true;
                return ERROR_ALREADY_EXISTS;
            }
            return tree.createKey(path) ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
        });
        if (error && error != ERROR_ALREADY_EXISTS) return error;
    }
    if (exists && (desired & kWriteRights) && !machine().mayWriteRegistry(base.hive)) return ERROR_ACCESS_DENIED;
    if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = openHandle(base.hive, path, desired);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
    session().journal().call("RegQueryValueExA", key, Quoted{valueName}, sizeArg(data, dataSize));
    (void)reserved;
    KeyRef ref;
    if (LONG error = resolveHandle(key, ref)) return error;
    if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    std::optional<host::RegistryValue> value;
    if (LONG error = readKey(ref.hive, ref.path, [&](const host::RegistryTree& tree) {
            if (!tree.keyExists(ref.path)) return ERROR_KEY_DELETED;
            value = tree.value(ref.path, valueName ? valueName : "");
            return value ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        }))
        return error;
    if (type) *type = value->type;
    const DWORD needed = static_cast<DWORD>(value->data.size());
    if (data) {
        if (*dataSize < needed) {
            *dataSize = needed;
            return ERROR_MORE_DATA;
        }
        if (needed) std::memcpy(data, value->data.data(), needed);
    }
    if (dataSize) *dataSize = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize) {
    session().journal().call("RegSetValueExA", key, Quoted{valueName}, reserved, type,
                             dataArg(type, data, dataSize), dataSize);
    KeyRef ref;
    if (LONG error = resolve(key, ref)) return error;
    if (!mayWrite(ref, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!data && dataSize) return ERROR_NOACCESS;
    host::RegistryValue value{type, std::vector<std::uint8_t>(data, data + (data ? dataSize : 0))};
    // Text is kept with its NUL even when the size passed leaves it off, so a query always
    // returns terminated text.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && (value.data.empty() || value.data.back() != 0))
        value.data.push_back(0);
    return updateHive(ref.hive, [&](host::RegistryTree& tree) -> LONG {
        if (!tree.keyExists(ref.path)) return ERROR_KEY_DELETED;
        return tree.setValue(ref.path, valueName ? valueName : "", value) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    });
}

namespace {

LSTATUS deleteKey(HKEY key, LPCSTR subKey, REGSAM view) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    std::string path;
    if (LONG error = resolve(key, ref)) return error;
    if (LONG error = subPath(ref, subKey, path)) return error;
    path = inView(ref, path, view);
    if (LONG error = keyPresent(ref.hive, path, ERROR_FILE_NOT_FOUND)) return error;
    // The predefined roots themselves cannot be deleted.
    if (path.empty() || (ref.predefined && path == ref.path)) return ERROR_ACCESS_DENIED;
    // The parent handle's rights do not matter: the right asked is the subkey's own.
    if (!machine().mayWriteRegistry(ref.hive)) return ERROR_ACCESS_DENIED;
    return updateHive(ref.hive, [&](host::RegistryTree& tree) -> LONG {
        switch (tree.deleteKey(path)) {
            case host::RegistryTree::DeleteResult::Deleted: return ERROR_SUCCESS;
            case host::RegistryTree::DeleteResult::NotFound: return ERROR_FILE_NOT_FOUND;
            case host::RegistryTree::DeleteResult::HasSubkeys: return ERROR_ACCESS_DENIED;
        }
        return ERROR_ACCESS_DENIED;
    });
}

}  // namespace

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    session().journal().call("RegDeleteKeyA", key, Quoted{subKey});
    return deleteKey(key, subKey, 0);
}

LSTATUS RegDeleteKeyExA(HKEY key, LPCSTR subKey, REGSAM desired, DWORD reserved) {
    session().journal().call("RegDeleteKeyExA", key, Quoted{subKey}, Hex{desired}, reserved);
    if (reserved) return ERROR_INVALID_PARAMETER;
    return deleteKey(key, subKey, desired);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
    session().journal().call("RegDeleteValueA", key, Quoted{valueName});
    KeyRef ref;
    if (LONG error = resolve(key, ref)) return error;
    if (!mayWrite(ref, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return updateHive(ref.hive, [&](host::RegistryTree& tree) -> LONG {
        if (!tree.keyExists(ref.path)) return ERROR_KEY_DELETED;
        return tree.deleteValue(ref.path, valueName ? valueName : "") ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS RegCloseKey(HKEY key) {
    session().journal().call("RegCloseKey", key);
    if (predefinedKey(key)) return ERROR_SUCCESS;
    return state().open.erase(key.value) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
