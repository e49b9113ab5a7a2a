#pragma once

#include "Processor.h"

#include "foundation/Str.h"
#include "foundation/Xml.h"

// One entry of the product catalogue: a controller product as the window offers it.
class Product {
public:
    Product() = default;
    // Reads one product element; throws what Processor::load throws.
    explicit Product(const KELMO::XMLNode& node);

    KELMO::Str name;
    KELMO::Str korvalName; // the display name, the key of every look-up
    KELMO::Str description;
    KELMO::Str fwDirName; // below "../Products/", with "/" between folders
    KELMO::Str imgFile;   // below "../Images/Jpg/", with "/" between folders
    Processor processor;
    bool bmsCopla = false;
    bool ethernet = false;
    bool enableSw = true;
    KELMO::Str hwFamily;
};
