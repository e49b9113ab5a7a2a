/*
 * Translates a catalogue product and the window's choices into the named parameters an operation
 * runs with, and checks block numbering for the operations that write. The two functions are
 * independent: building the parameters does not run the check, so a caller that needs it must ask
 * for it.
 */
#include "OperationParams.h"

#include "foundation/Exceptions.h"

using KELMO::CTRLORB::DwlOp;
using KELMO::CTRLORB::DwlParams;

KELMO::CTRLORB::DwlParams productParams(const Product& product, const WindowChoices& choices) {
    const Processor& p = product.processor;
    DwlParams params;
    params["CheckHwCompatibility"] = choices.checkHwCompatibility;
    params["HwName"] = product.korvalName;
    params["HwFamily"] = product.hwFamily;
    params["UserProgramMode"] = choices.userProgramMode;
    params["UseEraseChip"] = p.UseEraseChip;
    params["EraseChipTimeout"] = p.EraseChipTimeout;
    params["BIROMRate"] = p.BIROMRate;
    params["KernelRate"] = p.KernelRate;
    params["MinFLASH"] = p.MinFLASH;
    params["MaxFLASH"] = p.MaxFLASH;
    params["MinFLASH1"] = p.MinFLASH1;
    params["MaxFLASH1"] = p.MaxFLASH1;
    params["MinFLASH2"] = p.MinFLASH2;
    params["MaxFLASH2"] = p.MaxFLASH2;
    params["FlashBaseAddr"] = p.FlashBaseAddr;
    params["FlashBlocks"] = static_cast<int>(p.Blocks.size());
    // The keys carry the block's own Id, not its position: a block with Id 3 gives "From3" and
    // "Length3". FlashBlocks is the count, so it matches the keys' numbers only when the Ids run
    // from 0 without gaps.
    for (const Processor::Block& block : p.Blocks) {
        params["From" + KELMO::Str(block.Id)] = block.From;
        params["Length" + KELMO::Str(block.Id)] = block.Length;
    }
    params["TimeActiveReset"] = p.TimeActiveReset;
    params["GeneralTimeOut"] = p.GeneralTimeOut;
    params["FullDownload"] = choices.fullDownload;
    params["InitRam"] = p.InitRam;
    params["DownloadMode"] = p.DownloadMode;
    params["PrgModeNumLine"] = p.PrgModeNumLine;
    return params;
}

void checkFlashBlockIds(const Product& product, int op) {
    if (product.processor.DownloadMode != 0 || (op != DwlOp::Download && op != DwlOp::DownloadZavi))
        return;
    const std::vector<Processor::Block>& blocks = product.processor.Blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Order counts as well as the set: Ids 1, 0 fail at the first block although both numbers
        // are present. Three blocks must be 0, 1, 2 in that order, and an empty list passes.
        if (blocks[i].Id != static_cast<int>(i))
            THROW_DATA_ERROR("The flash blocks of " + product.korvalName +
                             " must have the Ids 0 to " + KELMO::Str(static_cast<int>(blocks.size()) - 1) +
                             " in the catalogue!");
    }
}
