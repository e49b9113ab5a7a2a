#pragma once

#include "Product.h"

#include "foundation/Str.h"
#include "foundation/Xml.h"

#include <functional>
#include <vector>

// The catalogue file's version number as the C run-time's atof reads it: leading
// blanks skipped, then the longest decimal number (a sign, digits, a fraction, an
// exponent); 0 when the text does not begin with one.
double catalogueVersion(const KELMO::Str& text);

// Reads the catalogue's root element: checks "CURRENTVERSION" (at least 10.0,
// below 11.0) and then reads every element under "PRODUCTS" in document order,
// handing each product to add as soon as it is read, so that the products before
// a failing one stay added. Comments and processing instructions are skipped.
// Throws KELMO::Excpt, written to the trace log, for a missing or unusable
// version, and what Product throws.
void readCatalogue(const KELMO::XMLNode& root, const std::function<void(const Product&)>& add);

// The first product whose display name has exactly the bytes of name; null when none has.
const Product* findProductByName(const std::vector<Product>& products, const KELMO::Str& name);
