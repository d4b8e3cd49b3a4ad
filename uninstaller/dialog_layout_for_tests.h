// Where the dialog template (harnuninst.rc) puts the client area and the controls, in dialog
// units, and the pixels that makes at given base units: what the memory desktop's and Wine's
// tests measure the dialog against.
#pragma once

#include <string>
#include <vector>

#include "resource.h"

namespace uninstaller_layout {

struct ControlUnits {
    int id, x, y, cx, cy;
};

inline constexpr int kClientUnitsX = 185, kClientUnitsY = 92;
inline constexpr ControlUnits kControls[] = {
        {1 /* IDOK, "restart" */, 128, 64, 50, 14}, {IDC_STATUS, 20, 60, 100, 8}, {IDC_PROGRESS, 20, 20, 80, 14}};

// Dialog units to pixels, rounded to the nearest as the platform's MulDiv does.
inline int toPixels(int units, int baseUnit, int unitsPerBase) { return (units * baseUnit + unitsPerBase / 2) / unitsPerBase; }

// "client W H", then "ID LEFT TOP WIDTH HEIGHT" for each control in the client area.
inline std::vector<std::string> layoutInPixels(int baseX, int baseY) {
    const auto px = [&](int units) { return std::to_string(toPixels(units, baseX, 4)); };
    const auto py = [&](int units) { return std::to_string(toPixels(units, baseY, 8)); };
    std::vector<std::string> lines{"client " + px(kClientUnitsX) + " " + py(kClientUnitsY)};
    for (const ControlUnits& c : kControls)
        lines.push_back(std::to_string(c.id) + " " + px(c.x) + " " + py(c.y) + " " + px(c.cx) + " " + py(c.cy));
    return lines;
}

}  // namespace uninstaller_layout
