#pragma once

#include "catalogue/Product.h"
#include "ctrlOrb/DwlTypes.h"

// The window's choices that reach the engine besides the product.
struct WindowChoices {
    bool checkHwCompatibility = true;
    int userProgramMode = KELMO::CTRLORB::PRG_MODE_AUTO;
    bool fullDownload = false;
};

// The parameters of one operation from "CheckHwCompatibility" to
// "PrgModeNumLine": the product's processor and the window's choices.
KELMO::CTRLORB::DwlParams productParams(const Product& product, const WindowChoices& choices);

// Download mode 0 lays the image into the flash blocks by index 0 .. n-1: a
// product whose block Ids are other numbers would have its image laid into the
// wrong blocks, so writing into it (operations 0 and 2) raises KELMO::DataError.
void checkFlashBlockIds(const Product& product, int op);
