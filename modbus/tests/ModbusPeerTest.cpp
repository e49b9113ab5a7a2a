// The master against a Modbus RTU slave written elsewhere (libmodbus), across a
// pseudo-terminal, through the termios port and the port map, on the real clock.
#include "modbus/ModbusMaster.h"

#include "platform/tests/PseudoTerminal.h"

#include <modbus/modbus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <thread>

using MODBUS::TRegisters;

namespace {

constexpr int firstRegister = 65000;
constexpr int lastRegister = 65345;

// Slave 1 of libmodbus serving holding registers 65000 to 65345 on the line's
// master side; it answers from its own thread until destroyed.
class LibModbusSlave {
public:
    explicit LibModbusSlave(int lineFd) {
        context = modbus_new_rtu("/dev/null", 19200, 'E', 8, 1);
        registers = modbus_mapping_new_start_address(0, 0, 0, 0, firstRegister,
                                                     lastRegister - firstRegister + 1, 0, 0);
        if (!context || !registers) {
            // The destructor does not run for a half-built slave.
            if (registers) modbus_mapping_free(registers);
            if (context) modbus_free(context);
            throw std::runtime_error("libmodbus could not start");
        }
        modbus_set_slave(context, 1);
        // The line is already open: libmodbus works on its handle as it would on a device it opened.
        modbus_set_socket(context, lineFd);
        // Short waits for a request, so the thread notices when it is asked to stop.
        modbus_set_indication_timeout(context, 0, 20000);
    }
    ~LibModbusSlave() {
        stop();
        modbus_mapping_free(registers);
        modbus_set_socket(context, -1); // the harness owns the line
        modbus_free(context);
    }

    void set(int address, std::uint16_t value) { registers->tab_registers[address - firstRegister] = value; }
    void start() {
        worker = std::thread([this] { serve(); });
    }
    void stop() {
        stopping = true;
        if (worker.joinable()) worker.join();
    }

private:
    void serve() {
        std::uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stopping) {
            const int length = modbus_receive(context, request);
            if (length > 0) modbus_reply(context, request, length, registers);
        }
    }

    modbus_t* context = nullptr;
    modbus_mapping_t* registers = nullptr;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

class MasterAgainstLibModbus : public ::testing::Test {
protected:
    MasterAgainstLibModbus() {
        for (int i = 0; i < 8; ++i) peer.set(65000 + i, name[i]);
        for (int i = 0; i < 5; ++i) peer.set(65008 + i, family[i]);
        peer.set(65345, 0x0102);
        peer.start();
    }

    // Up to five attempts, as the identity read makes them: a busy test machine
    // may keep the peer from answering within the time-out once.
    TRegisters read(unsigned char slave, unsigned short start, unsigned short count) {
        TRegisters got;
        for (int attempt = 0; attempt < 5 && got.empty(); ++attempt)
            got = master.ReadHoldingRegisters(slave, start, count, false);
        return got;
    }

    // "CONTROLLER NAME!" and a family whose bytes a cooked line would change or swallow.
    const TRegisters name{0x434F, 0x4E54, 0x524F, 0x4C4C, 0x4552, 0x204E, 0x414D, 0x4521};
    const TRegisters family{0x1113, 0x0D0A, 0xFF00, 0x8081, 0x7F03};
    testing_support::PseudoTerminal line;
    LibModbusSlave peer{line.master()};
    MODBUS::TModbusMaster master;
};

} // namespace

TEST_F(MasterAgainstLibModbus, ReadsTheIdentityByteForByte) {
    ASSERT_TRUE(master.OpenCom(line.comNumber(), 19200, 2, 1, true));
    EXPECT_EQ(read(1, 65000, 8), name);
    EXPECT_EQ(read(1, 65008, 5), family);
    EXPECT_EQ(read(1, 65345, 1), TRegisters{0x0102});
    EXPECT_EQ(master.statistics().wrongByteCounts, 0);
    EXPECT_EQ(master.statistics().badCrcs, 0);

    // Closing and opening again, as every identity attempt does, keeps the line usable.
    EXPECT_TRUE(master.CloseCom());
    ASSERT_TRUE(master.OpenCom(line.comNumber(), 19200, 2, 1, true));
    EXPECT_EQ(read(1, 65000, 8), name);
}

TEST_F(MasterAgainstLibModbus, RefusedReadsAndOtherSlavesGiveNothing) {
    ASSERT_TRUE(master.OpenCom(line.comNumber(), 19200, 2, 1, true));
    EXPECT_EQ(read(1, 65345, 1), TRegisters{0x0102}); // the line works

    // A register the slave does not serve: an exception answer, counted as no failure.
    auto before = master.statistics();
    EXPECT_TRUE(master.ReadHoldingRegisters(1, 100, 1, false).empty());
    auto after = master.statistics();
    EXPECT_EQ(after.transactions, before.transactions + 1);
    EXPECT_EQ(after.noAnswers + after.badCrcs + after.wrongAddresses + after.functionErrors,
              before.noAnswers + before.badCrcs + before.wrongAddresses + before.functionErrors);
    EXPECT_EQ(after.failuresInRow, 0);

    // Slave 2 is not there. (The peer then takes the next frame on the line for
    // slave 2's answer, as on a shared bus, so this comes last.)
    before = after;
    EXPECT_TRUE(master.ReadHoldingRegisters(2, 65000, 8, false).empty());
    after = master.statistics();
    EXPECT_EQ(after.noAnswers, before.noAnswers + 1);
    EXPECT_EQ(after.transactions, before.transactions + 1);
    EXPECT_EQ(after.wrongAddresses, 0);
}

TEST_F(MasterAgainstLibModbus, AReadNobodyAnswersEndsEmpty) {
    ASSERT_TRUE(master.OpenCom(line.comNumber(), 19200, 2, 1, true));
    peer.stop();
    EXPECT_TRUE(master.ReadHoldingRegisters(1, 65000, 8, false).empty());
    EXPECT_EQ(master.statistics().noAnswers, 1);
    EXPECT_EQ(master.statistics().failuresInRow, 1);
    // The lines of a pseudo-terminal cannot switch; that is no failure.
    master.SetDTR(0);
    master.SetRTS(1);
    EXPECT_TRUE(master.IsOpen());
}
