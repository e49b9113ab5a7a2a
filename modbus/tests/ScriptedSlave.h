#pragma once

#include "modbus/ModbusMaster.h"
#include "modbus/Modbusconsts.h"

#include "platform/Clock.h"
#include "platform/InProcessPort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace MODBUS {

// Readable statistics in failure messages.
inline void PrintTo(const TModbusMaster::Statistics& s, std::ostream* out) {
    *out << "{sends " << s.sends << ", transactions " << s.transactions << ", noAnswers "
         << s.noAnswers << ", badCrcs " << s.badCrcs << ", wrongAddresses " << s.wrongAddresses
         << ", wrongByteCounts " << s.wrongByteCounts << ", functionErrors " << s.functionErrors
         << ", sendFailures " << s.sendFailures << ", failuresInRow " << s.failuresInRow
         << ", successStreak " << s.successStreak << ", timeout " << s.timeout << ", baseTimeout "
         << s.baseTimeout << "}";
}

} // namespace MODBUS

namespace testing_support {

// A frame with its Modbus CRC appended, low-order byte first on the wire.
inline bVect withCrc(bVect frame) {
    const std::uint16_t crc = MODBUS::modbusCrc(frame);
    frame.push_back(static_cast<unsigned char>(crc >> 8));
    frame.push_back(static_cast<unsigned char>(crc));
    return frame;
}

// The far end of the master's in-process port: it keeps every request and
// answers with what the test's script returns for it, chunk by chunk.
struct ScriptedSlave : platform::PortPeer {
    struct Chunk {
        bVect bytes;
        std::int64_t afterMs = 5; // after the request was written
    };
    using Script = std::function<std::vector<Chunk>(const bVect& request)>;

    Script answer = [](const bVect&) { return std::vector<Chunk>{}; }; // silence
    std::vector<bVect> requests;
    std::vector<platform::PortEvent::Kind> seen; // every event, also after the port is gone

    void onEvent(platform::InProcessPort& port, const platform::PortEvent& event) override {
        seen.push_back(event.kind);
        if (event.kind != platform::PortEvent::Kind::Write) return;
        requests.push_back(event.bytes);
        for (const auto& chunk : answer(event.bytes))
            port.deliver(chunk.bytes, event.timeMs + chunk.afterMs);
    }

    // Every request answered at once with the registers asked for, each holding its address.
    void answerEveryRead() {
        answer = [](const bVect& request) {
            const int start = request[2] << 8 | request[3];
            const int count = request[4] << 8 | request[5];
            bVect reply{request[0], request[1], static_cast<unsigned char>(2 * count)};
            for (int r = start; r < start + count; ++r) {
                reply.push_back(static_cast<unsigned char>(r >> 8));
                reply.push_back(static_cast<unsigned char>(r));
            }
            return std::vector<Chunk>{{withCrc(reply)}};
        };
    }
    void beSilent() {
        answer = [](const bVect&) { return std::vector<Chunk>{}; };
    }
};

// A master on an in-process port to a scripted slave, on virtual time.
template <typename Base = ::testing::Test>
class MasterOnScriptedLine : public Base {
protected:
    MasterOnScriptedLine() {
        platform::setSerialPortFactory([this] {
            auto created = std::make_unique<platform::InProcessPort>(&slave);
            port = created.get();
            return created;
        });
        master = std::make_unique<MODBUS::TModbusMaster>();
    }
    ~MasterOnScriptedLine() override {
        master.reset();
        platform::setSerialPortFactory({});
    }

    void open() { ASSERT_TRUE(master->OpenCom(4, 19200, 2, 1, true)); }
    MODBUS::TModbusMaster::Statistics stats() const { return master->statistics(); }

    platform::VirtualClock virtualClock{5000};
    platform::ScopedClock installed{virtualClock};
    ScriptedSlave slave;
    platform::InProcessPort* port = nullptr;
    std::unique_ptr<MODBUS::TModbusMaster> master;
};

} // namespace testing_support
