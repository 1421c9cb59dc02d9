/*
 * Checks how device files become numbered COM entries in the machine hive's SERIALCOMM key. The
 * fixture builds small device and sysfs trees and points the scan at them through two environment
 * variables, so the results don't depend on the real machine. Tests then change the trees or add
 * entries, list again, and look ports up by number, by path or as registry values. The numbers are
 * state that lasts between scans, so the order of adding, removing and listing decides which
 * number a device gets.
 */
#include "registry/reg_import.h"
#include "registry/serial_ports.h"
#include "temp_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace tq::registry {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::TempStore;
using testing::WriteFileText;

// A machine's device folders: /dev entries are plain files, /sys/class/tty holds what tells a
// real UART from an empty ttyS node.
class RegistrySerialPorts : public TempStore {
protected:
    // Creates ten device entries of which three qualify by name and hardware, plus one that is
    // listed through its stable link, so four ports are expected at the start.
    void SetUp() override {
        TempStore::SetUp();
        dev_ = root_ / "dev";
        sys_ = root_ / "sys";
        // The last four names must be passed over: "ttyUSBx" and "ttyS" lack a number, "tty0" and
        // "console" are not serial devices.
        for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB0", "ttyACM0",
                                 "ttyUSBx", "tty0", "ttyS", "console"}) {
            AddDevice(name);
        }
        WriteFileText(sys_ / "ttyS0" / "type", "4\n");                // a UART
        WriteFileText(sys_ / "ttyS1" / "type", "0\n");                // none
        fs::create_directories(sys_ / "ttyS2" / "device" / "driver"); // a bound driver
        fs::create_directories(sys_ / "ttyS3");                       // nothing known
        fs::create_directories(dev_ / "serial" / "by-id");
        // The target is relative to the by-id folder, so two levels up is the device folder. The
        // port is listed under the link's path and not a second time as ttyUSB0.
        fs::create_symlink("../../ttyUSB0", dev_ / "serial" / "by-id" / "usb-Maker_Cable-if00");
        // A dangling link, as left for an unplugged device: ttyUSB9 does not exist, so it must not
        // appear in the list.
        fs::create_symlink("../../ttyUSB9", dev_ / "serial" / "by-id" / "usb-Unplugged-if00");
        // The environment reaches the scans that take no arguments, including those started by
        // opening a registry key.
        setenv("TQ_DEV_DIR", dev_.c_str(), 1);
        setenv("TQ_SYS_TTY_DIR", sys_.c_str(), 1);
    }
    // Later tests in this process would otherwise scan these folders.
    void TearDown() override {
        unsetenv("TQ_DEV_DIR");
        unsetenv("TQ_SYS_TTY_DIR");
        TempStore::TearDown();
    }

    void AddDevice(const std::string& name) { WriteFileText(dev_ / name, ""); }
    void RemoveDevice(const std::string& name) { fs::remove(dev_ / name); }
    std::string Dev(const std::string& name) const { return (dev_ / name).string(); }

    fs::path dev_;
    fs::path sys_;
};

TEST_F(RegistrySerialPorts, ScannedDevicesAreNumberedFromOne) {
    const std::string byId = Dev("serial/by-id/usb-Maker_Cable-if00");
    // The numbers follow the order of the paths here. ttyS1 is missing because its type is 0, and
    // ttyS3 because nothing shows that hardware is behind it.
    EXPECT_THAT(ListSerialPorts(),
                ElementsAre(SerialPort{1, byId}, SerialPort{2, Dev("ttyACM0")},
                            SerialPort{3, Dev("ttyS0")}, SerialPort{4, Dev("ttyS2")}));
    EXPECT_EQ(DevicePathOfPort(1), byId);
    EXPECT_EQ(DevicePathOfPort(4), Dev("ttyS2"));
    EXPECT_FALSE(DevicePathOfPort(5).has_value());
    EXPECT_EQ(PortOfDevice(Dev("ttyACM0")), 2);
    EXPECT_FALSE(PortOfDevice(Dev("ttyUSB0")).has_value()); // listed by its stable name
    EXPECT_FALSE(PortOfDevice(Dev("ttyS1")).has_value());

    // The programs read the list as registry values: name = device, data = "COMn".
    Key list;
    // Key names ignore case, so this spelling finds the same key as the upper-case one used in the
    // import test.
    ASSERT_EQ(list.Open(Hive::LocalMachine, "Hardware\\DeviceMap\\SERIALCOMM", Access::Read),
              Status::Success);
    std::string data;
    ASSERT_EQ(list.QueryString(Dev("ttyS0"), data), Status::Success);
    EXPECT_EQ(data, "COM3");
}

TEST_F(RegistrySerialPorts, OpeningTheDeviceMapRefreshesTheList) {
    Key map;
    ASSERT_EQ(map.Open(Hive::LocalMachine, "Hardware\\DeviceMap", Access::Read), Status::Success);
    Key list;
    ASSERT_EQ(list.Open(map, "SERIALCOMM", Access::Read), Status::Success);
    KeyInfo info;
    ASSERT_EQ(list.QueryInfo(info), Status::Success);
    EXPECT_EQ(info.values, 4u);

    AddDevice("ttyUSB3");
    // Opening the list through its parent, with no call to ListSerialPorts, must bring in the new
    // device. It gets 5 because 1 to 4 are taken.
    ASSERT_EQ(list.Open(map, "SERIALCOMM", Access::Read), Status::Success);
    EXPECT_EQ(PortOfDevice(Dev("ttyUSB3")), 5);
}

TEST_F(RegistrySerialPorts, MachineWithoutPortsHasAnEmptyList) {
    fs::remove_all(dev_);
    fs::create_directories(dev_);
    EXPECT_TRUE(ListSerialPorts().empty());
    Key list;
    // The key exists even when no port was found, so a program that opens it sees an empty list
    // rather than an error.
    ASSERT_EQ(list.Open(Hive::LocalMachine, "Hardware\\DeviceMap\\SERIALCOMM"), Status::Success);
    std::vector<std::string> names;
    ASSERT_EQ(list.ValueNames(names), Status::Success);
    EXPECT_TRUE(names.empty());
}

TEST_F(RegistrySerialPorts, NumbersStayAcrossScans) {
    ListSerialPorts();
    RemoveDevice("ttyACM0"); // was COM2
    AddDevice("ttyUSB1");
    // The freed number 2 goes to the new ttyUSB1; the others are not renumbered to close the gap.
    EXPECT_THAT(ListSerialPorts(),
                ElementsAre(SerialPort{1, Dev("serial/by-id/usb-Maker_Cable-if00")},
                            SerialPort{2, Dev("ttyUSB1")}, SerialPort{3, Dev("ttyS0")},
                            SerialPort{4, Dev("ttyS2")}));
    AddDevice("ttyACM0"); // back again: a new entry with the lowest free number
    ListSerialPorts();
    EXPECT_EQ(PortOfDevice(Dev("ttyACM0")), 5);
    EXPECT_EQ(PortOfDevice(Dev("ttyUSB1")), 2);

    // Another process sees the same numbers.
    UseFreshView();
    // The numbers must come from the stored hive, as the fresh view has no earlier scan to rely
    // on.
    EXPECT_EQ(PortOfDevice(Dev("ttyACM0")), 5);
    EXPECT_EQ(ListSerialPorts().size(), 5u);
}

TEST_F(RegistrySerialPorts, UserEntriesStayWhileTheirDeviceIsAbsent) {
    ListSerialPorts();
    // The simulator's pseudo-terminal, added before and again.
    EXPECT_EQ(AddSerialPort("/dev/pts/7"), 5);
    EXPECT_EQ(AddSerialPort("/dev/pts/7"), 5);
    EXPECT_EQ(AddSerialPort(Dev("ttyS0")), 3); // a scanned device keeps its number
    RemoveDevice("ttyS0");
    RemoveDevice("ttyS2");
    const auto ports = ListSerialPorts();
    EXPECT_EQ(PortOfDevice("/dev/pts/7"), 5);
    EXPECT_EQ(PortOfDevice(Dev("ttyS0")), 3);             // made the user's: stays
    EXPECT_FALSE(PortOfDevice(Dev("ttyS2")).has_value()); // scanned: gone with its device
    // Left are the by-id cable 1, ttyACM0 2, ttyS0 3 and /dev/pts/7 5; number 4 is free.
    EXPECT_EQ(ports.size(), 4u);

    EXPECT_EQ(AddSerialPort("/dev/pts/8"), 4); // the number ttyS2 freed
    EXPECT_EQ(RemoveSerialPort("/dev/pts/7"), Status::Success);
    // Removing an entry twice is harmless but reported, so a caller can tell that nothing was
    // there.
    EXPECT_EQ(RemoveSerialPort("/dev/pts/7"), Status::NotFound);
    EXPECT_FALSE(DevicePathOfPort(5).has_value());
    // An empty path or one with a line break gets no number.
    EXPECT_FALSE(AddSerialPort("").has_value());
    EXPECT_FALSE(AddSerialPort("bad\npath").has_value());
}

TEST_F(RegistrySerialPorts, ImportedEntriesCountAsTheUsers) {
    const ImportResult result =
        ImportRegText("Windows Registry Editor Version 5.00\r\n\r\n"
                      "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n"
                      "\"/dev/ttyV0\"=\"COM1\"\r\n\"/dev/ttyV1\"=\"Serial\"\r\n",
                      {"HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM"});
    ASSERT_TRUE(result) << result.message;
    // Imported entries stay although no such devices exist in the fake tree. "Serial" holds no
    // digit, so it is listed with number 0, and COM1 is taken, so scanned devices start at 2.
    EXPECT_THAT(ListSerialPorts(),
                ElementsAre(SerialPort{0, "/dev/ttyV1"}, SerialPort{1, "/dev/ttyV0"},
                            SerialPort{2, Dev("serial/by-id/usb-Maker_Cable-if00")},
                            SerialPort{3, Dev("ttyACM0")}, SerialPort{4, Dev("ttyS0")},
                            SerialPort{5, Dev("ttyS2")}));
}

TEST_F(RegistrySerialPorts, ScanRootsCanBeGiven) {
    const fs::path other = root_ / "other";
    WriteFileText(other / "ttyACM4", "");
    // With the variable gone, the device folder must come from the argument. The port becomes 1:
    // the 4 in ttyACM4 plays no part in numbering.
    unsetenv("TQ_DEV_DIR");
    EXPECT_THAT(ListSerialPorts({other.string(), sys_.string()}),
                ElementsAre(SerialPort{1, (other / "ttyACM4").string()}));
}

// Reading starts at the first digit and stops at the next non-digit, so "x5y7" gives 5 and
// "COM007" gives 7. Without digits the result is 0.
TEST(RegistrySerialPortNumber, ReadsTheNumberFromTheFirstDigit) {
    const std::pair<const char*, int> rows[] = {
        {"COM3", 3}, {"COM12", 12}, {"COM", 0}, {"", 0}, {"x5y7", 5}, {"COM007", 7},
    };
    for (const auto& [data, number] : rows) {
        EXPECT_EQ(PortNumberOfEntry(data), number) << data;
    }
}

} // namespace
} // namespace tq::registry
