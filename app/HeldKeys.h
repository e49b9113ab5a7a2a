#pragma once

#include <cstdint>
#include <vector>

// The keys the window system says are held down at this moment, by their native
// scan codes (those of QKeyEvent::nativeScanCode); none where it cannot tell.
std::vector<std::uint32_t> keysHeldDown();
