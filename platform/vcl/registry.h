// TRegistry: a registry key opened under a root key, read value by value.
#pragma once

#include "vcl/sysutils.h"
#include <windows.h>

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry : public TObject {
public:
    explicit TRegistry(REGSAM AAccess = KEY_ALL_ACCESS);
    ~TRegistry() override;  // closes the open key; journaled as TRegistry.Free
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey = HKEY_CURRENT_USER;
    REGSAM Access;

    // Opens Key with Access, once; a leading '\' makes it start at RootKey, otherwise it starts
    // at the open key if there is one. With CanCreate a missing key is made. The open key, if
    // any, is closed when the new one opens.
    bool OpenKey(const AnsiString& Key, bool CanCreate);
    void CloseKey();

    // The value as text, as the system stores it (an expandable text is not expanded), up to its
    // first NUL. A missing or empty value reads as "". Raises ERegistryException when the data
    // cannot be read or is not text.
    AnsiString ReadString(const AnsiString& Name);

private:
    HKEY currentKey_ = nullptr;
};
