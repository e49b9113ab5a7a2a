#pragma once

#include "ctrlOrb/DwlTypes.h"
#include "foundation/Bytes.h"
#include "foundation/Str.h"

#include <functional>

// Starts the download engine of one operation. The window keeps no reference:
// the engine registers itself, publishes through the status variables and
// deletes itself at its end.
using DwlEngineFactory =
    std::function<void(const KELMO::Str& comPort, const bVect& kernelImage,
                       const bVect& programImage, const KELMO::CTRLORB::DwlParams& params, int op)>;

// The installed factory's engine, else a KELMO::CTRLORB::DwlOrb. Raises what
// the engine's construction raises.
void createDwlEngine(const KELMO::Str& comPort, const bVect& kernelImage, const bVect& programImage,
                     const KELMO::CTRLORB::DwlParams& params, int op);
// Installs a factory (tests); an empty one restores the engine.
void setDwlEngineFactory(DwlEngineFactory factory);
