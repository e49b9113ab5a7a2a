/*
 * Checks the mapping between COM numbers and device paths, and the list of serial devices built on
 * it. A fixed rule covers numbers 1 to 96; symbolic links named COMn in a link folder take
 * precedence and may use other numbers. The first fixture points the link folder at a temporary
 * one; the second adds a made-up sysfs tree, so the listed devices do not depend on the machine.
 * Links to /dev/null and /dev/zero stand in for real ports, matched to the made-up ttys by device
 * number.
 */
#include "platform/PlatformError.h"
#include "platform/PortMap.h"
#include "platform/SerialDevices.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using platform::comNumberOfDevice;
using platform::devicePathOf;

namespace {

// Every test gets its own link folder, so the user's own links never count.
class PortMapTest : public ::testing::Test {
protected:
    // Works in the constructor body because the links member is already built there; its folder
    // likewise outlives the destructor body. The variable belongs to the whole process, so it has
    // to be removed again after each test.
    PortMapTest() { ::setenv("FENDRA_PORT_DIR", links.path().c_str(), 1); }
    ~PortMapTest() override { ::unsetenv("FENDRA_PORT_DIR"); }

    void link(const std::string& name, const fs::path& target) {
        fs::create_symlink(target, links.path() / name);
    }

    testing_support::TempDir links;
};

} // namespace

TEST_F(PortMapTest, FixedRuleBothWays) {
    // Three blocks of 32 numbers, checked at both ends: ttyS from 1, ttyUSB from 33, ttyACM from
    // 65. COM64 is thus ttyUSB31, as 64 - 33 = 31.
    const struct {
        int number;
        const char* device;
    } cases[] = {{1, "/dev/ttyS0"},    {32, "/dev/ttyS31"},   {33, "/dev/ttyUSB0"},
                 {64, "/dev/ttyUSB31"}, {65, "/dev/ttyACM0"}, {96, "/dev/ttyACM31"}};
    for (const auto& c : cases) {
        EXPECT_EQ(devicePathOf(c.number), c.device);
        EXPECT_EQ(comNumberOfDevice(c.device), c.number);
    }
    for (const int unmapped : {0, -3, 97, 1000}) EXPECT_EQ(devicePathOf(unmapped), "") << unmapped;
    // The reverse way takes only names the rule itself would produce: ttyS32 is past its block,
    // ttyUSB lacks a number, and ttyS01 has a leading zero.
    for (const char* device : {"/dev/ttyS32", "/dev/ttyUSB", "/dev/ttyS01", "/dev/pts/3", "/dev/ttyAMA0", ""})
        EXPECT_EQ(comNumberOfDevice(device), 0) << device;
}

TEST_F(PortMapTest, LinksComeFirstAndTakeTheirNumber) {
    testing_support::TempDir devices;
    const fs::path device = devices.file("ttyXR0");
    std::ofstream(device).put('x');
    link("COM5", device);
    link("COM140", device);
    link("COM7", devices.file("gone")); // leads nowhere

    // The result is the link's own path, not its target, and a link that leads nowhere still
    // claims its number.
    EXPECT_EQ(devicePathOf(5), (links.path() / "COM5").string());
    EXPECT_EQ(devicePathOf(7), (links.path() / "COM7").string());
    // Both COM5 and COM140 lead here; the lower number wins.
    EXPECT_EQ(comNumberOfDevice(device.string()), 5);
    EXPECT_EQ(comNumberOfDevice(devices.file("gone")), 7);
    // COM5 now means the linked device, so the board port behind the fixed rule has no name.
    EXPECT_EQ(comNumberOfDevice("/dev/ttyS4"), 0);
    EXPECT_EQ(comNumberOfDevice("/dev/ttyS5"), 6);
}

// Through the device's own links ("/dev/serial/by-id/usb-..."), as deep as the user chains them.
TEST_F(PortMapTest, ALinkNamesTheDeviceItReachesThroughAnyNumberOfLinks) {
    testing_support::TempDir chain;
    fs::path reaches = "/dev/null";
    // Each round puts one more link between COM12 and /dev/null: first COM12 points straight at
    // it, then at by-id-1, then at by-id-2, which leads on through by-id-1.
    for (int depth = 1; depth <= 3; ++depth) {
        link("COM12", reaches);
        EXPECT_EQ(comNumberOfDevice("/dev/null"), 12) << depth << " link(s)";
        EXPECT_EQ(comNumberOfDevice("/dev/zero"), 0) << depth << " link(s)";
        // The name must be free before the next round, since creating a link over an existing one
        // throws.
        fs::remove(links.path() / "COM12");
        const fs::path further = chain.path() / ("by-id-" + std::to_string(depth));
        fs::create_symlink(reaches, further);
        reaches = further;
    }
}

TEST_F(PortMapTest, TheHomeFolderHoldsTheLinksWithoutTheVariable) {
    ::unsetenv("FENDRA_PORT_DIR");
    // The fixture has set the variable, so it was removed just before; the destructor removing it
    // again does no harm.
    const char* home = std::getenv("HOME");
    if (!home) GTEST_SKIP() << "no home folder";
    EXPECT_EQ(platform::portLinkFolder(), fs::path(home) / ".config" / "fendra" / "ports");
}

namespace {

// A small copy of the kernel's tty class folder and the USB devices behind it.
class SerialDevicesTest : public PortMapTest {
protected:
    // Creates the folders above the file too, so tests can name deep paths directly. The text ends
    // in a newline, which must not show up in the ids and names read back.
    void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }
    // An empty deviceFolder leaves out the "device" link, as for a virtual console, and a null
    // type leaves out the type file.
    void tty(const std::string& name, const fs::path& deviceFolder, const char* type = nullptr) {
        const fs::path folder = sys.path() / "class" / "tty" / name;
        fs::create_directories(folder);
        if (!deviceFolder.empty()) {
            fs::create_directories(deviceFolder);
            fs::create_directory_symlink(deviceFolder, folder / "device");
        }
        if (type) write(folder / "type", type);
    }
    // The kernel's device number of the tty ("188:0"). The tests give their ttys
    // the numbers of nodes every machine has: /dev/null is 1:3, /dev/zero 1:5, /dev/full 1:7.
    void numbered(const std::string& name, const char* majorMinor) {
        // Needed only where a link must be matched to a tty: the number given here is compared
        // with that of the node the link reaches.
        write(sys.path() / "class" / "tty" / name / "dev", majorMinor);
    }
    std::vector<std::string> lines() {
        std::vector<std::string> described;
        for (const auto& device : platform::listSerialDevices(sys.path()))
            described.push_back(platform::describe(device));
        return described;
    }
    // Returns the interface folder below the device, such as 1-2/1-2:1.0, while the ids and texts
    // lie one level up. A ttyUSB test adds another level, so the lookup has to climb a varying
    // number of folders. A null vendor or product leaves out that file.
    fs::path usbDevice(const std::string& port, const char* vendor, const char* product, const char* id) {
        const fs::path folder = sys.path() / "devices" / "usb1" / port;
        write(folder / "idVendor", id);
        write(folder / "idProduct", "5740");
        if (vendor) write(folder / "manufacturer", vendor);
        if (product) write(folder / "product", product);
        return folder / (port + ":1.0");
    }

    testing_support::TempDir sys;
};

} // namespace

TEST_F(SerialDevicesTest, ListsUsableDevicesByComNameWithTheirUsbTexts) {
    // Type 4 marks a port with hardware behind it and is listed; ttyS1 with type 0 is left out,
    // and so is tty0, which has no device.
    tty("ttyS0", sys.path() / "devices" / "platform" / "serial8250" / "tty" / "ttyS0", "4");
    tty("ttyS1", sys.path() / "devices" / "platform" / "serial8250" / "tty" / "ttyS1", "0");
    tty("tty0", {});
    tty("ttyACM0", usbDevice("1-2", "STMicroelectronics", "STM32 Virtual ComPort", "0483"));
    tty("ttyUSB0", usbDevice("1-1", "FTDI", "FT232R USB UART", "0403") / "ttyUSB0");
    tty("ttyUSB1", usbDevice("1-3", nullptr, nullptr, "1a86") / "ttyUSB1");
    const fs::path linked = sys.file("sim-line");
    write(linked, "");
    link("COM150", linked);

    const auto devices = platform::listSerialDevices(sys.path());
    std::vector<std::string> lines;
    for (const auto& device : devices) lines.push_back(platform::describe(device));
    // Sorted by COM number, not by name or by the order in which the ttys were made. ttyUSB1 has
    // no product text and goes by its device name.
    EXPECT_EQ(lines, (std::vector<std::string>{"ttyS0 (COM1)", "FTDI FT232R USB UART (COM33)",
                                               "ttyUSB1 (COM34)",
                                               "STMicroelectronics STM32 Virtual ComPort (COM65)",
                                               "sim-line (COM150)"}));
    ASSERT_EQ(devices.size(), 5u);
    EXPECT_EQ(devices[3].devicePath, "/dev/ttyACM0");
    EXPECT_EQ(devices[3].vendorId, "0483");
    EXPECT_EQ(devices[3].productId, "5740");
    EXPECT_EQ(devices[2].vendorId, "1a86");
    EXPECT_EQ(devices[4].name, "COM150");
}

// Two links to one device, as two names a user gave one line: both are ports,
// the lower number is the device's name in the reverse map.
TEST_F(SerialDevicesTest, EveryLinkToADeviceIsAPortOfItsOwnName) {
    const fs::path line = sys.file("sim-line");
    write(line, "");
    link("COM99", line);
    link("COM5", line);
    link("COM07", line); // not a port name
    // A link without a target gives no port in the list, unlike devicePathOf(), which still
    // answers with its path.
    link("COM8", sys.file("gone"));
    const auto devices = platform::listSerialDevices(sys.path());
    std::vector<std::string> names;
    for (const auto& device : devices) {
        names.push_back(device.name);
        // The list gives the place the link finally leads to, whereas devicePathOf() below gives
        // the link itself.
        EXPECT_EQ(device.devicePath, fs::canonical(line).string()) << device.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"COM5", "COM99"}));
    EXPECT_EQ(comNumberOfDevice(line.string()), 5);
    EXPECT_EQ(devicePathOf(99), (links.path() / "COM99").string());
}

// COM5 -> /dev/serial/by-id/usb-... -> /dev/ttyUSB0: the adapter is COM5 alone, with its texts.
TEST_F(SerialDevicesTest, ALinkThroughOtherLinksIsTheDevicesOnlyPortWithItsTexts) {
    tty("ttyUSB0", usbDevice("1-1", "FTDI", "FT232R USB UART", "0403") / "ttyUSB0");
    numbered("ttyUSB0", "1:3");
    tty("ttyACM0", usbDevice("1-2", "STMicroelectronics", "STM32 Virtual ComPort", "0483"));
    numbered("ttyACM0", "1:5");
    tty("ttyUSB1", usbDevice("1-3", nullptr, nullptr, "1a86") / "ttyUSB1");
    numbered("ttyUSB1", "1:7"); // no link reaches it
    const fs::path byId = sys.path() / "by-id";
    fs::create_directories(byId);
    fs::create_symlink("/dev/null", byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    link("COM5", byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    fs::create_symlink("/dev/zero", byId / "usb-STM");
    fs::create_symlink(byId / "usb-STM", byId / "pci-0000:00:14.0-usb-0:2:1.0");
    // A relative target, which is resolved against the folder holding the link and not against the
    // working directory.
    fs::create_symlink("pci-0000:00:14.0-usb-0:2:1.0", byId / "controller");
    link("COM70", byId / "controller"); // four links deep
    const fs::path file = sys.file("sim-line");
    write(file, "");
    link("COM150", file);

    // By the fixed rule the two linked adapters would be COM33 and COM65; those names must be
    // gone, or one device would appear twice. ttyUSB1 has no link and keeps COM34.
    EXPECT_EQ(lines(), (std::vector<std::string>{"FTDI FT232R USB UART (COM5)", "ttyUSB1 (COM34)",
                                                 "STMicroelectronics STM32 Virtual ComPort (COM70)",
                                                 "sim-line (COM150)"}));
    const auto devices = platform::listSerialDevices(sys.path());
    ASSERT_EQ(devices.size(), 4u);
    // The path is the node at the end of the chain, while the ids still come from the tty with the
    // same device number.
    EXPECT_EQ(devices[0].devicePath, "/dev/null");
    EXPECT_EQ(devices[0].productId, "5740");
    EXPECT_EQ(devices[2].vendorId, "0483");
}

// Two names a user gave one line: both are its ports, both with its texts.
TEST_F(SerialDevicesTest, TwoLinksToOneDeviceAreTwoPortsWithItsTexts) {
    tty("ttyACM0", usbDevice("1-2", "KOLV", "PLC", "0483"));
    numbered("ttyACM0", "1:3");
    fs::create_symlink("/dev/null", sys.path() / "usb-KOLV_PLC");
    link("COM5", "/dev/null");
    link("COM99", sys.path() / "usb-KOLV_PLC");
    // The maker's name follows from the vendor id 0483 and replaces the one the device reports.
    EXPECT_EQ(lines(), (std::vector<std::string>{"STMicroelectronics PLC (COM5)",
                                                 "STMicroelectronics PLC (COM99)"}));
}

TEST_F(SerialDevicesTest, AMachineWithoutTheTtyClassHasNoDevices) {
    // A class folder that does not exist is an empty list, not an error; one that exists but
    // cannot be read raises instead.
    EXPECT_TRUE(platform::listSerialDevices(sys.path() / "missing").empty());
}

TEST_F(SerialDevicesTest, TheChipMakersIdNamesThePortWhateverMakerTheDeviceReports) {
    tty("ttyACM0", usbDevice("1-2", "KOLV", "PLC", "0483"));
    tty("ttyUSB0", usbDevice("1-1", "ACME", "Cable", "0403") / "ttyUSB0");
    tty("ttyUSB1", usbDevice("1-3", "Own Maker", "Adapter", "1234") / "ttyUSB1");
    std::vector<std::string> lines;
    for (const auto& device : platform::listSerialDevices(sys.path())) lines.push_back(platform::describe(device));
    // Ids 0403 and 0483 are known and override the reported maker; 1234 is not, so that device's
    // own text stands.
    EXPECT_EQ(lines, (std::vector<std::string>{"FTDI Cable (COM33)", "Own Maker Adapter (COM34)",
                                               "STMicroelectronics PLC (COM65)"}));
    platform::SerialDevice upper;
    // The letter is in upper case, while the ids in the tree above use lower case: the lookup must
    // not depend on it.
    upper.vendorId = "067B";
    EXPECT_EQ(platform::vendorText(upper), "Prolific");
}

TEST_F(SerialDevicesTest, AClassFolderThatCannotBeReadRaises) {
    // A plain file where the folder should be makes reading fail even for root, which permissions
    // would not.
    write(sys.path() / "class" / "tty", "not a folder");
    try {
        platform::listSerialDevices(sys.path());
        ADD_FAILURE() << "no error";
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.message(), (sys.path() / "class" / "tty").string() + ": Not a directory");
    }
}

TEST_F(SerialDevicesTest, HookReplacesTheSystemListUntilRemoved) {
    platform::SerialDevice controller;
    controller.comNumber = 7;
    controller.name = "COM7";
    controller.vendorId = "0483";
    controller.product = "Virtual COM Port";
    platform::setSerialDeviceListHook([controller] { return std::vector<platform::SerialDevice>{controller}; });
    const auto hooked = platform::listSerialDevices();
    // The hook holds for the whole process, so it is removed before the checks: a failing ASSERT
    // returns at once and would otherwise leave it in place for later tests.
    platform::setSerialDeviceListHook({});
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(platform::describe(hooked[0]), "STMicroelectronics Virtual COM Port (COM7)");
}
