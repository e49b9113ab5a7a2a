#include "launchers/kaldis/Unit1.h"

#include <windows.h>

#include <exception>

// No window and no message loop: start the installer and end.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        LaunchDriverInstaller();
    } catch (const std::exception& error) {
        MessageBoxA(nullptr, error.what(), "Kaldis", MB_OK | MB_ICONERROR);
    } catch (...) {
        MessageBoxA(nullptr, "", "Kaldis", MB_OK | MB_ICONERROR);
    }
    return 0;
}
