// The message dialogs: ShowMessage for a plain note, MessageDlg for a typed one.
#pragma once

#include "vcl/classes.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// The results: the button that closed the dialog.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// The text with the application's title as caption, no icon and one "OK".
void ShowMessage(const AnsiString& Msg);
// A modal box with the type's caption ("Error") and icon; returns the button that closed it.
// The button sets [mbOK], [mbOK, mbCancel] and [mbYes, mbNo] are offered.
int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
