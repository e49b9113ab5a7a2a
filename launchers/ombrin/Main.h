#pragma once

#include <string>

// Ombrin: starts the virtual COM port setup that fits the bitness, from its
// own folder.

// Whether this 32-bit program runs on 64-bit Windows; false where Windows
// cannot tell.
bool IsWow64Host();
bool Is64BitSystem();

// Hands the file to the shell's "open" verb. Empty when the shell took it,
// else "error " and the shell's value, or "error" on an exception.
std::wstring RunFile(const std::wstring& file, const std::wstring& parameters);

// Whether the setup file was there and handed to the shell.
bool RunDriverSetup();
