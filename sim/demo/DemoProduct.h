#pragma once

#include "catalogue/Product.h"
#include "sim/Controller.h"

#include <optional>
#include <string>

namespace demo {

// Sets the controller up as the catalogue's product describes it: its identity
// (display name, hardware family) and its download mode with the processor's rates
// and flash. Raises std::runtime_error for a product a controller served on a
// pseudo-terminal cannot play: one whose rates do not tell its modes apart, or of
// an unknown download mode.
void playProduct(sim::Controller& controller, const Product& product);

// The catalogue's product whose display name matches, ignoring case as the
// program's command line does; none when there is no such product. Raises what
// reading the catalogue raises, and std::runtime_error when it cannot be read.
std::optional<Product> findProduct(const std::string& catalogue, const std::string& name);

// The display name of the product the program's window opens on with these
// saved settings (its "ProductType", packed or plain): that entry of the
// enabled products, in catalogue order, else the first of them, as the window
// falls back on a value it cannot use. None when the catalogue enables none.
// Raises as findProduct does.
std::optional<std::string> savedProduct(const std::string& catalogue, const std::string& settings);

} // namespace demo
