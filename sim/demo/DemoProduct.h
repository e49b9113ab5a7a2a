#pragma once

#include "catalogue/Product.h"
#include "sim/Controller.h"

namespace demo {

// Sets the controller up as the catalogue's product describes it: its identity
// (display name, hardware family) and its download mode with the processor's rates
// and flash. Raises std::runtime_error for a product a controller served on a
// pseudo-terminal cannot play: one whose rates do not tell its modes apart, or of
// an unknown download mode.
void playProduct(sim::Controller& controller, const Product& product);

} // namespace demo
