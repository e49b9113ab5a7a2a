/*
 * Holds the master's texts for the whole process: a constant table of ids and English defaults,
 * and a mutable array of current texts, both indexed by enum value. Readers copy an entry under
 * the mutex; a translation builds a full new array and swaps it in.
 */
#include "ModbusTexts.h"

#include "foundation/Language.h"

#include <array>
#include <mutex>

namespace MODBUS {
namespace {

struct TextEntry {
    const char* id;
    const char* english;
};

// Expanded from the same list as MasterText, so entry i belongs to the enumerator of value i.
constexpr std::array<TextEntry, masterTextCount> entries{{
#define MODBUS_TEXT_ENTRY(id, english) {#id, english},
    MODBUS_MASTER_TEXTS(MODBUS_TEXT_ENTRY)
#undef MODBUS_TEXT_ENTRY
}};

std::array<KELMO::Str, masterTextCount> englishDefaults() {
    std::array<KELMO::Str, masterTextCount> texts;
    for (std::size_t i = 0; i < masterTextCount; ++i) texts[i] = entries[i].english;
    return texts;
}

std::mutex textsLock;
std::array<KELMO::Str, masterTextCount> texts = englishDefaults();

std::size_t indexOf(MasterText text) { return static_cast<std::size_t>(text); }

} // namespace

const char* masterTextId(MasterText text) { return entries.at(indexOf(text)).id; }

const char* masterTextDefault(MasterText text) { return entries.at(indexOf(text)).english; }

KELMO::Str masterText(MasterText text) {
    std::lock_guard guard(textsLock);
    return texts.at(indexOf(text));
}

void translateMasterTexts() {
    // Translated outside the lock: the lookup may be slow, readers must not wait for it.
    std::array<KELMO::Str, masterTextCount> translated;
    for (std::size_t i = 0; i < masterTextCount; ++i) translated[i] = KELMO::translate(entries[i].id);
    std::lock_guard guard(textsLock);
    // The old texts move into translated, declared before the guard, so they are freed after the
    // lock is released.
    texts.swap(translated);
}

} // namespace MODBUS
