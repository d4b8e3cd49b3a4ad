// <shellapi.h>: in the stand-in, part of what <windows.h> declares.
#pragma once

#include <windows.h>
