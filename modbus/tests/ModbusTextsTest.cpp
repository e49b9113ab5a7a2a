/*
 * Checks the table of the master's message texts: its size, some ids and English defaults, and
 * that it can be read while masters are being constructed. Constructing a master translates the
 * shared table, so the second test reads one text from another thread meanwhile.
 */
#include "modbus/ModbusMaster.h"
#include "modbus/ModbusTexts.h"

#include "platform/InProcessPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using MODBUS::MasterText;

TEST(ModbusTexts, TwentyTwoTextsWithTheirIdsAndEnglishDefaults) {
    ASSERT_EQ(MODBUS::masterTextCount, 22u);
    EXPECT_STREQ(MODBUS::masterTextId(MasterText::STR_MSG_CANNOT_CLOSE_COM_PORT), "STR_MSG_CANNOT_CLOSE_COM_PORT");
    EXPECT_STREQ(MODBUS::masterTextDefault(MasterText::STR_MSG_CANNOT_CLOSE_COM_PORT), "Cannot close COM port!");
    EXPECT_STREQ(MODBUS::masterTextDefault(MasterText::STR_MSG_EXCEPTION_COM_OPEN), "Exception COM port open");
    // The id repeats the enumerator's spelling letter for letter, because it is the lookup key;
    // the default text is spelled independently.
    EXPECT_STREQ(MODBUS::masterTextId(MasterText::STR_MSG_ERROR_ON_RESPONSE_LENGHT),
                 "STR_MSG_ERROR_ON_RESPONSE_LENGHT");
    EXPECT_STREQ(MODBUS::masterTextDefault(MasterText::STR_MSG_ERROR_ON_RESPONSE_LENGHT), "Error on response length");
    EXPECT_STREQ(MODBUS::masterTextDefault(MasterText::STR_MSG_ERROR_ON_OR_MASK), "Error on OR mask");
}

TEST(ModbusTexts, EveryMasterTranslatesThemWhileOthersReadThem) {
    platform::setSerialPortFactory([] { return std::make_unique<platform::InProcessPort>(); });

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const KELMO::Str text = MODBUS::masterText(MasterText::STR_MSG_NULL_RESP_OR_TIMEOUT);
            // The default is seen before the first translation and the id after it; anything else
            // would be a half-written text.
            if (text != "Null response or timeout expired!" && text != "STR_MSG_NULL_RESP_OR_TIMEOUT") ++torn;
        }
    });
    for (int i = 0; i < 200; ++i) MODBUS::TModbusMaster master;
    stop = true;
    // The reader must have ended before the final checks.
    reader.join();
    platform::setSerialPortFactory({});

    EXPECT_EQ(torn, 0);
    // Without a translation database every text is its own id.
    EXPECT_EQ(MODBUS::masterText(MasterText::STR_MSG_CANNOT_CLOSE_COM_PORT), "STR_MSG_CANNOT_CLOSE_COM_PORT");
}
