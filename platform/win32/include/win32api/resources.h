// Resources: what the build compiled into the program, found and read back with the kernel32
// calls.
#pragma once

#include "win32api/types.h"

inline LPSTR const RT_ICON = MAKEINTRESOURCEA(3);
inline LPSTR const RT_DIALOG = MAKEINTRESOURCEA(5);
inline LPSTR const RT_RCDATA = MAKEINTRESOURCEA(10);
inline LPSTR const RT_GROUP_ICON = MAKEINTRESOURCEA(14);
inline LPSTR const RT_VERSION = MAKEINTRESOURCEA(16);

// hModule is null or the session's instance. A name or type is MAKEINTRESOURCEA(id), "#id" or a
// text, which matches without regard to case.
HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
