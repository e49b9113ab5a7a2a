/*
 * Checks how simulated ports and their controller live together: who may open, what is recorded,
 * and what happens when the device is pulled out. Ports come from the platform's factory, which
 * the controller supplies while it exists, and they reach it by COM number. Time is a virtual
 * clock that reads 1000 when a fixture test begins, so recorded times are exact.
 */
#include "SimFixture.h"

#include "platform/PlatformError.h"
#include "sim/SimPort.h"

#include <atomic>
#include <thread>

using namespace simtest;
using platform::PortEvent;

namespace {
// Slave 1, function 3, one register from 0xFF41, then the CRC.
const Bytes readValue = hex("01 03 FF 41 00 01 E4 0A");
}

TEST_F(SimFixture, PortsOpenOnlyOnTheControllersNumberAndOneAtATime) {
    port->setComNumber(4);
    EXPECT_THROW(port->open(), platform::PlatformError);
    openForModbus();
    auto second = platform::makeSerialPort();
    second->setComNumber(com);
    EXPECT_THROW(second->open(), platform::PlatformError);
    port->close();
    EXPECT_NO_THROW(second->open());
    // The count is of ports made, not opened: the fixture's own and the second one.
    EXPECT_EQ(controller.portsMade(), 2);
}

TEST_F(SimFixture, KeepsEveryEventOfEveryPortInOrder) {
    openForModbus();
    virtualClock.advance(5);
    port->write(readValue);
    port.reset(); // destroying an open port closes it
    auto engine = platform::makeSerialPort();
    engine->setComNumber(com);
    engine->open();

    const auto events = controller.events();
    // Opening leaves three events, so the first port fills 0 to 2, its write and close are 3 and
    // 4, and the second port's opening fills 5 to 7.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].port, 1);
    EXPECT_EQ(events[0].event.kind, PortEvent::Kind::Open);
    EXPECT_EQ(events[3].event.kind, PortEvent::Kind::Write);
    EXPECT_EQ(events[3].event.timeMs, 1005);
    EXPECT_EQ(events[3].event.bytes, readValue);
    EXPECT_EQ(events[4].event.kind, PortEvent::Kind::Close);
    EXPECT_EQ(events[5].port, 2);
    EXPECT_EQ(events[5].event.kind, PortEvent::Kind::Open);
    // This port was given no rate, so the value is the one a new port starts with.
    EXPECT_EQ(events[5].event.value, 19200);
}

TEST_F(SimFixture, APortVanishesAfterTheChosenWriteAndStaysUnplugged) {
    openForModbus();
    controller.vanishAfterWrites(2);
    EXPECT_FALSE(exchange(readValue).empty());
    // The second write itself does not throw; the port goes right after it and the answer is lost.
    EXPECT_TRUE(exchange(readValue).empty());
    EXPECT_FALSE(port->isOpen());
    EXPECT_THROW(port->write(readValue), platform::PlatformError);
    EXPECT_THROW(port->open(), platform::PlatformError);
    auto next = platform::makeSerialPort();
    next->setComNumber(com);
    EXPECT_THROW(next->open(), platform::PlatformError);
    // Until this call even a newly made port is refused; afterwards the old object can be opened
    // again.
    controller.replug();
    EXPECT_NO_THROW(port->open());
}

TEST_F(SimFixture, UnplugMakesTheOpenPortVanishAtOnce) {
    openForModbus();
    controller.unplug();
    EXPECT_FALSE(port->isOpen());
    EXPECT_THROW(port->open(), platform::PlatformError);
}

TEST_F(SimFixture, AVanishFaultActsOnTheChosenRequest) {
    openForModbus();
    controller.addFault({.on = sim::Request::Modbus, .kind = sim::FaultKind::Vanish, .nth = 2});
    EXPECT_FALSE(exchange(readValue).empty());
    EXPECT_TRUE(exchange(readValue).empty());
    EXPECT_FALSE(port->isOpen());
}

TEST(SimController, PortsMayOutliveTheControllerAndTheFactoryGoesWithIt) {
    platform::VirtualClock clock;
    platform::ScopedClock installed(clock);
    // Declared outside the inner block so that it is destroyed after the controller.
    std::unique_ptr<platform::SerialPort> port;
    {
        sim::Controller controller(5);
        port = platform::makeSerialPort();
        port->setComNumber(5);
        port->open();
    }
    // With its controller gone, an open port still takes writes quietly; only opening it again
    // fails.
    EXPECT_NO_THROW(port->write(readValue));
    port->close();
    EXPECT_THROW(port->open(), platform::PlatformError);
    // Unplugged, the process is back on the operating system's ports.
    EXPECT_EQ(dynamic_cast<sim::SimPort*>(platform::makeSerialPort().get()), nullptr);
}

TEST_F(SimFixture, AWorkerThreadSeesItsPortVanishWhenTheTestUnplugs) {
    openForModbus();
    std::atomic<int> answers{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        // An exception that left the thread function would end the whole process, so it is caught
        // here and reported through a flag.
        try {
            for (int i = 0; i < 100000; ++i) {
                port->write(readValue);
                // The worker steps the virtual clock itself so that its answer can fall due.
                virtualClock.advance(20);
                if (!port->takeAvailable().empty()) ++answers;
            }
        } catch (const platform::PlatformError&) {
            failed = true;
        }
        ended = true;
    });
    // A worker that ends before the unplug ends the wait too, and the test fails instead of hanging.
    while (answers < 3 && !ended) std::this_thread::yield();
    controller.unplug();
    // The port is used by the worker until it ends, so it is looked at only after the join.
    worker.join();
    EXPECT_GE(answers.load(), 3);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(port->isOpen());
}
