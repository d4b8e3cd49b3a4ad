// The common controls (common_controls.cpp): InitCommonControls(Ex) makes their classes known.
#pragma once

namespace win32 {

// Whether InitCommonControls(Ex) made the common control classes available in this session.
bool commonControlsReady();

}  // namespace win32
