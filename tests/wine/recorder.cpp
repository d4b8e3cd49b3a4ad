// The "browser" of the Wine tests, built for Windows: records its command line, one line.
#include "record_file.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return appendRecord(GetCommandLineA()) ? 0 : 1; }
