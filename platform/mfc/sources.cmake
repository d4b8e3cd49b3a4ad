# The class library's sources, for the stand-in's build (CMakeLists.txt here) and the Windows
# build (windows/CMakeLists.txt) alike. entry.cpp holds the program entry (WinMain).
set(mfc_sources
    cstring.cpp
    data_exchange.cpp
    dialog.cpp
    entry.cpp
    message_map.cpp
    paint_dc.cpp
    progress_ctrl.cpp
    win_app.cpp
    wnd.cpp)
list(TRANSFORM mfc_sources PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
