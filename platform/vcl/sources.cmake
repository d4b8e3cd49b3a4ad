# The class library's sources, for the stand-in's build (CMakeLists.txt here) and the Windows
# build (windows/CMakeLists.txt) alike.
set(vcl_sources
    classes.cpp
    dialogs.cpp
    form_description.cpp
    forms.cpp
    menus.cpp
    registry.cpp
    sysutils.cpp
    text_case.cpp)
list(TRANSFORM vcl_sources PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
