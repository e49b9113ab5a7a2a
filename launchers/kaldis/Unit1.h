#pragma once

// Kaldis: starts the driver-package installer that fits the Windows version
// and bitness, from the folder below its own.

// The WOW64 flag of this process: non-zero when a 32-bit program runs on
// 64-bit Windows; 0 where Windows cannot tell.
int QueryWow64Flag();

// 1 on 64-bit Windows, else 0.
int Is64BitWindows();

bool IsWindows8OrLater();

// Hands the chosen installer to the shell and returns at once.
void LaunchDriverInstaller();
