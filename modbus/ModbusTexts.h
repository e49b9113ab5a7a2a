/*
 * Defines the master's texts once, as a macro list that takes another macro and applies it to each
 * id and English text. The enum, the count and the table of ids and defaults are all expansions of
 * that list, so a new line in it extends them together and in the same order. The functions then
 * look texts up by enumerator: the ids and defaults stay constant, while the current texts start
 * as the defaults and change when a translation is loaded.
 */
#pragma once

#include "foundation/Str.h"

#include <cstddef>

namespace MODBUS {

// The master's translatable texts: id and English default. Only the first two
// are ever shown or logged.
#define MODBUS_MASTER_TEXTS(X)                                                                     \
    X(STR_MSG_CANNOT_CLOSE_COM_PORT, "Cannot close COM port!")                                     \
    X(STR_MSG_EXCEPTION_COM_OPEN, "Exception COM port open")                                       \
    X(STR_MSG_COM_PORT_NOT_OPENED, "Port Not opened")                                              \
    X(STR_MSG_CLEAR_BUFFER_ERROR, "Clear Buffers Error")                                           \
    X(STR_MSG_WRITE_QUERY_ERROR, "Write Query Error")                                              \
    X(STR_MSG_NULL_RESP_OR_TIMEOUT, "Null response or timeout expired!")                           \
    X(STR_MSG_CRC_WANTED, "CRC Wanted")                                                            \
    X(STR_MSG_ERROR_ON_DEVICE_ADDRESS_FIELD, "Error on device address field")                      \
    X(STR_MSG_ILLEGAL_FUNCTION, "Illegal function")                                                \
    X(STR_MSG_ILLEGAL_DATA_ADDRESS, "Illegal data address")                                        \
    X(STR_MSG_ILLEGAL_DATA_VALUE, "Illegal data value")                                            \
    X(STR_MSG_SLAVE_DEVICE_FAILURE, "Slave device failure")                                        \
    X(STR_MSG_ACKNOWLEDGE, "Acknowledge")                                                          \
    X(STR_MSG_SLAVE_DEVICE_BUSY, "Slave device busy")                                              \
    X(STR_MSG_NEGATIVE_ACKNOWLEDGE, "Negative acknowledge")                                        \
    X(STR_MSG_MEMORY_PARITY_ERROR, "Memory parity error")                                          \
    X(STR_MSG_ERROR_ON_FUNCTION_FIELD, "Error on function field")                                  \
    X(STR_MSG_ERROR_ON_RESPONSE_LENGHT, "Error on response length")                                \
    X(STR_MSG_ERROR_ON_RESPONSE_ADDRESS, "Error on response address")                              \
    X(STR_MSG_ERROR_ON_QUANTITY, "Error on quantity")                                              \
    X(STR_MSG_ERROR_ON_AND_MASK, "Error on AND mask")                                              \
    X(STR_MSG_ERROR_ON_OR_MASK, "Error on OR mask")

// Values follow list order from 0, so STR_MSG_CANNOT_CLOSE_COM_PORT is 0 and
// STR_MSG_ERROR_ON_OR_MASK is 21. They serve as array indexes, so an enumerator with a value of
// its own would break the lookups.
enum class MasterText {
#define MODBUS_TEXT_NAME(id, english) id,
    MODBUS_MASTER_TEXTS(MODBUS_TEXT_NAME)
#undef MODBUS_TEXT_NAME
};

// Each list line adds one to the leading 0, so the 22 texts give 0 +1 +1 ... = 22 as a
// compile-time constant that can size arrays.
constexpr std::size_t masterTextCount = 0
#define MODBUS_TEXT_COUNT(id, english) +1
    MODBUS_MASTER_TEXTS(MODBUS_TEXT_COUNT)
#undef MODBUS_TEXT_COUNT
    ;

// Both return string literals from the constant table, so they need no lock and the pointers stay
// valid. A value outside the enum throws std::out_of_range.
const char* masterTextId(MasterText text);
const char* masterTextDefault(MasterText text);

// The text as it stands now. Every master's construction rewrites the texts
// while other threads may read them, so readers get a copy taken under a lock.
KELMO::Str masterText(MasterText text);

// Replaces every text by the translation of its id.
void translateMasterTexts();

} // namespace MODBUS
