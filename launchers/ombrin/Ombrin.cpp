#include "launchers/ombrin/Main.h"

#include <windows.h>

// No window and no message loop: start the setup when it is there, and end.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RunDriverSetup();
    return 0;
}
