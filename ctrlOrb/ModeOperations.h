#pragma once

namespace KELMO::CTRLORB {

// Whether a product's download mode has the operation at all: only modes 1 and
// 2 can read a controller back, and only a mode 2 controller has a web site.
// One the mode lacks is refused before any port opens or any line moves: the
// window gives no port pulse for it and the engine's job refuses it first.
bool modeHasOperation(int op, int downloadMode);

} // namespace KELMO::CTRLORB
