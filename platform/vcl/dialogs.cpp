/*
 * Shows message boxes titled and parented through the global Application, which must exist by
 * then. Each call is journalled before its box opens, so the record is made before the user
 * answers. The name, caption and icon tables are indexed directly by enumerator value and must
 * keep the order of the enums.
 */
#include "vcl/dialogs.h"

#include <cassert>

#include "vcl/forms.h"
#include "classlib/run.h"

namespace {

const char* const typeNames[] = {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"};
const char* const buttonNames[] = {"mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry",
                                   "mbIgnore", "mbAll", "mbNoToAll", "mbYesToAll", "mbHelp"};

std::string describe(TMsgDlgButtons buttons) {
    std::string text = "[";
    for (int b = mbYes; b <= mbHelp; ++b) {
        if (!buttons.Contains(static_cast<TMsgDlgBtn>(b))) continue;
        // A length of 1 means only the bracket is there, so the first name gets no comma; an empty
        // set gives [].
        if (text.size() > 1) text += ", ";
        text += buttonNames[b];
    }
    return text + "]";
}

}  // namespace

void ShowMessage(const AnsiString& Msg) {
    classlib::journalCall("ShowMessage", Msg);
    MessageBoxA(Application->Handle, Msg.c_str(), Application->Title.c_str(), MB_OK);
}

int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
    classlib::journalCall("MessageDlg", Msg, classlib::Raw{typeNames[DlgType]},
                                    classlib::Raw{describe(Buttons)}, HelpCtx);
    static const char* const captions[] = {"Warning", "Error", "Information", "Confirm", nullptr};
    static const UINT icons[] = {MB_ICONWARNING, MB_ICONHAND, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
    // Only mtCustom has no caption of its own, and it takes the application's title.
    const char* caption = captions[DlgType] ? captions[DlgType] : Application->Title.c_str();
    UINT kind = MB_OK;
    // Sets are compared whole, so the order in which the buttons were added does not matter.
    if (Buttons == (TMsgDlgButtons() << mbOK << mbCancel)) kind = MB_OKCANCEL;
    else if (Buttons == (TMsgDlgButtons() << mbYes << mbNo)) kind = MB_YESNO;
    else assert(Buttons == (TMsgDlgButtons() << mbOK) && "MessageDlg offers [mbOK], [mbOK, mbCancel], [mbYes, mbNo]");
    // A message box answers with the same numbers as the dialog's results.
    return MessageBoxA(Application->Handle, Msg.c_str(), caption, kind | icons[DlgType]);
}
