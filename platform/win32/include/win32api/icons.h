// Icons: LoadIconA from the program's icon groups or the system's own set.
#pragma once

#include "win32api/types.h"

inline LPSTR const IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline LPSTR const IDI_HAND = MAKEINTRESOURCEA(32513);
inline LPSTR const IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline LPSTR const IDI_EXCLAMATION = MAKEINTRESOURCEA(32515);
inline LPSTR const IDI_ASTERISK = MAKEINTRESOURCEA(32516);
inline LPSTR const IDI_WINLOGO = MAKEINTRESOURCEA(32517);
inline LPSTR const IDI_ERROR = IDI_HAND;
inline LPSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPSTR const IDI_INFORMATION = IDI_ASTERISK;

// hInstance is the session's instance for the program's icon groups (by name, "#id" or
// MAKEINTRESOURCEA(id)), or null for the system icons above. Icons so loaded are shared: the
// same name gives the same handle for the whole session.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
// Shared icons stay; this only checks the handle.
BOOL DestroyIcon(HICON hIcon);
