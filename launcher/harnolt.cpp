// harnolt: the program's entry. A launcher that runs already keeps the desktop to itself.
#include "harnoltf.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (FindWindowA("Tform1", "Harnolt")) return 0;
    Application->Initialize();
    Application->Title = "Harnolt";
    Application->ShowMainForm = false;
    Application->CreateForm(__classid(Tform1), &form1);
    // FormCreate enables launching as its last step. When it stopped before (the browser's
    // command could not be read as text), the platform has shown the error already and there is
    // neither hot key nor icon: a launcher that waited now could do nothing, yet its window
    // would turn away every later start. It ends here instead.
    if (!form1->LaunchEnabled) return 0;
    Application->Run();
    return 0;
}
