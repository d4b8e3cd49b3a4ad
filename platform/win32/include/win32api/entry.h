// The program's entry. Every program defines WinMain (a class library may define it for the
// program, as the uninstaller's does); the runtime calls it once per run.
#pragma once

#include "win32api/types.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
