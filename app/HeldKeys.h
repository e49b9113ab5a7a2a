#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The keys the window system says are held down at this moment, by their native
// scan codes (those of QKeyEvent::nativeScanCode); nothing where it cannot tell.
std::optional<std::vector<std::uint32_t>> keysHeldDown();
