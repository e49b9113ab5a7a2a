#pragma once

#include "foundation/Str.h"
#include "foundation/Xml.h"

#include <vector>

// A product's processor as the catalogue describes it: the download method, the
// line rates, the flash layout, the time-outs and the kernel file. Members are
// named exactly like their catalogue elements.
class Processor {
public:
    // One flash block: the engine receives it under "From" and "Length" + Id.
    struct Block {
        int Id = 0;
        int From = 0;
        int Length = 0;
    };

    Processor() = default;

    // Fills every member from a PROCESSOR element; a missing element resets its
    // member to the default. Throws KELMO::Excpt when the element holds no text
    // at all (a missing element included).
    void load(const KELMO::XMLNode& node);

    KELMO::Str Name = "CPU_Unknown";
    int InitRam = 0;
    int DownloadMode = 0;
    int PrgModeNumLine = 0;
    int DimRam = 0;
    int DimFlash = 0;
    int DimFlashZAVI = 0;
    KELMO::Str InitStack = "SSTACK";
    KELMO::Str InitRomMirroring = "FF4000";
    KELMO::Str InitIntVect = "FFFC00";
    int UseEraseChip = 0;
    int EraseChipTimeout = 0; // milliseconds
    int BIROMRate = 0;        // baud
    int KernelRate = 0;       // baud
    int MinFLASH = 0;
    int MaxFLASH = 0;
    int MinFLASH1 = 0;
    int MaxFLASH1 = 0;
    int MinFLASH2 = 0;
    int MaxFLASH2 = 0;
    int FlashBaseAddr = 0;
    std::vector<Block> Blocks;  // ascending by Id
    int TimeActiveReset = 2000; // milliseconds
    int GeneralTimeOut = 5000;  // milliseconds
    KELMO::Str Kernel;          // relative to the program's folder, with "/" between folders
};
