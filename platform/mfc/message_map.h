// Message maps: each class that handles messages lists them in a table, chained to its base
// class's table, and the window procedure walks the chain from the most derived class up.
//
//   class MyDialog : public CDialog { ... DECLARE_MESSAGE_MAP() };
//   BEGIN_MESSAGE_MAP(MyDialog, CDialog)
//       ON_WM_PAINT()
//       ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
//   END_MESSAGE_MAP()
//
// An entry binds a message (and for WM_COMMAND a command id) to a small function that unpacks
// the parameters and calls the handler; handlers that are virtual are called virtually.
#pragma once

#include <windows.h>

class CCmdTarget;

#define afx_msg

using AFX_MSGHANDLER = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // 0 ends the table
    UINT nCode;     // WM_COMMAND: the notification code
    UINT nID;       // WM_COMMAND: the command id
    AFX_MSGHANDLER pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                              \
protected:                                                 \
    static const AFX_MSGMAP* GetThisMessageMap();          \
    const AFX_MSGMAP* GetMessageMap() const override;      \
                                                           \
public:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                   \
        using ThisClass [[maybe_unused]] = theClass;                                    \
        using TheBaseClass = baseClass;                                                 \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                  \
        {0, 0, 0, nullptr}};                                               \
        static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
        return &map;                                                       \
    }

#define ON_COMMAND(id, memberFxn)                                                            \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
         (static_cast<ThisClass*>(target)->*(memberFxn))();                                  \
         return 0;                                                                           \
     }},

#define ON_WM_PAINT()                                                      \
    {WM_PAINT, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {  \
         static_cast<ThisClass*>(target)->OnPaint();                       \
         return 0;                                                         \
     }},

#define ON_WM_QUERYDRAGICON()                                                      \
    {WM_QUERYDRAGICON, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {  \
         return (LRESULT)static_cast<ThisClass*>(target)->OnQueryDragIcon();                  \
     }},

#define ON_WM_TIMER()                                                           \
    {WM_TIMER, 0, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(target)->OnTimer(static_cast<UINT_PTR>(wParam)); \
         return 0;                                                              \
     }},

#define ON_WM_NCDESTROY()                                                      \
    {WM_NCDESTROY, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {  \
         static_cast<ThisClass*>(target)->OnNcDestroy();                       \
         return 0;                                                             \
     }},

// The root of every chain: a command target whose own table is empty.
class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    virtual const AFX_MSGMAP* GetMessageMap() const;

    // Calls the handler that this object's table chain has for the message, if any.
    bool DispatchMapped(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
};
