// The session's members, built and torn down in their order (session.h). Apart from
// session.cpp, which every subsystem's unit reaches through session.h: only this file sees them
// all, so no subsystem is made to depend on another through the session.
#include "win32/session.h"

#include "win32/device_context.h"
#include "win32/dialogs/dialog_table.h"
#include "win32/frame.h"
#include "win32/hotkeys.h"
#include "win32/icon_table.h"
#include "win32/input_router.h"
#include "win32/kernel_handles.h"
#include "win32/kernel_objects.h"
#include "win32/menus/menu_table.h"
#include "win32/message_queue.h"
#include "win32/registry_handles.h"
#include "win32/resource_handles.h"
#include "win32/tray.h"
#include "win32/tray_tip.h"
#include "win32/window_table.h"

namespace win32 {

Session::Session(host::Machine& machine, host::Display& display, const ResourceModule* resources,
                 Journaling journaling)
    : machine_(machine),
      display_(display),
      resources_(resources),
      journal_(journaling),
      kernel_(std::make_unique<KernelHandles>()),
      token_(std::make_unique<ProcessToken>()),
      registry_(std::make_unique<RegistryHandles>()),
      resourceHandles_(std::make_unique<ResourceHandles>()),
      icons_(std::make_unique<IconTable>()),
      windows_(std::make_unique<WindowTable>()),
      queue_(std::make_unique<MessageQueue>()),
      gdi_(std::make_unique<GdiObjects>()),
      menus_(std::make_unique<MenuTable>()),
      dialogs_(std::make_unique<DialogTable>()),
      frames_(std::make_unique<FrameComposition>()),
      input_(std::make_unique<InputRouting>()),
      hotKeys_(std::make_unique<HotKeyGrabs>(display)),
      tray_(std::make_unique<TrayIcons>()),
      trayTip_(std::make_unique<TrayTipState>()) {}

// The members go in the reverse of their order, the class library's state first.
Session::~Session() = default;

}  // namespace win32
