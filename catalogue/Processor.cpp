/*
 * Fills a Processor from its catalogue element. Each member is read from the child element of the
 * same name, with a default-constructed Processor supplying what is missing. The flash blocks are
 * rebuilt from nothing and sorted at the end, so one object can be loaded repeatedly.
 */
#include "Processor.h"

#include "CataloguePath.h"

#include "foundation/Exceptions.h"
#include "texts/Commonlangstr.h"

#include <algorithm>

namespace {

// Only a missing element gives the fallback; one that is present but empty goes through toInt and
// reads 0.
void readInt(const KELMO::XMLNode& parent, const char* element, int& member, int fallback) {
    const KELMO::XMLNode node = parent.selectSingleNode(element);
    member = node.node ? node.text().toInt() : fallback;
}

void readText(const KELMO::XMLNode& parent, const char* element, KELMO::Str& member,
              const KELMO::Str& fallback) {
    const KELMO::XMLNode node = parent.selectSingleNode(element);
    member = node.node ? node.text() : fallback;
}

} // namespace

void Processor::load(const KELMO::XMLNode& node) {
    // Checked before any member is touched, so a failed load leaves the object as it was.
    if (node.text().empty()) THROW_EXCPT(KELMO::STR_MSG_PROCESSOR_NOT_FOUND, true);

    const Processor defaults;
    // Unlike the members below, a missing Name becomes empty text, not the default.
    Name = node.selectSingleNode("Name").text();
// The member's identifier is also the element name, so renaming a member changes what is read from
// the catalogue.
#define READ_INT(member) readInt(node, #member, member, defaults.member)
#define READ_TEXT(member) readText(node, #member, member, defaults.member)
    READ_INT(InitRam);
    READ_INT(DownloadMode);
    READ_INT(PrgModeNumLine);
    READ_INT(DimRam);
    READ_INT(DimFlash);
    READ_INT(DimFlashZAVI);
    READ_TEXT(InitStack);
    READ_TEXT(InitRomMirroring);
    READ_TEXT(InitIntVect);
    READ_INT(UseEraseChip);
    READ_INT(EraseChipTimeout);
    READ_INT(BIROMRate);
    READ_INT(KernelRate);
    READ_INT(MinFLASH);
    READ_INT(MaxFLASH);
    READ_INT(MinFLASH1);
    READ_INT(MaxFLASH1);
    READ_INT(MinFLASH2);
    READ_INT(MaxFLASH2);
    READ_INT(FlashBaseAddr);
    READ_INT(TimeActiveReset);
    READ_INT(GeneralTimeOut);
    READ_TEXT(Kernel);
#undef READ_INT
#undef READ_TEXT
    Kernel = catalogueFilePath(Kernel);

    Blocks.clear();
    KELMO::XMLNode blocks = node.selectSingleNode("Blocks");
    if (blocks.node) {
        for (KELMO::XMLNode child = blocks.firstChild(); child.node; child = blocks.nextChild()) {
            if (!child.isElement() || child.name() != "Block") {
                KELMO_LOG("Unknown node in Block file configuration!");
                continue;
            }
            Blocks.push_back({child.selectSingleNode("Id").text().toInt(),
                              child.selectSingleNode("From").text().toInt(),
                              child.selectSingleNode("Length").text().toInt()});
        }
    }
    // Document order does not matter: Ids 2, 0, 1 become 0, 1, 2. Blocks sharing an Id have no
    // guaranteed order.
    std::sort(Blocks.begin(), Blocks.end(),
              [](const Block& a, const Block& b) { return a.Id < b.Id; });
}
