#include "pseudo_terminal.h"
#include "registry/serial_ports.h"

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>

namespace tq::serial::testing {
namespace {

using ::testing::HasSubstr;

double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Every byte value but XON and XOFF, which the line takes for flow control.
std::string AllBytes(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < count; ++i) {
        char ch = static_cast<char>(i * 7 % 256);
        if (ch != 0x11 && ch != 0x13)
            bytes += ch;
    }
    return bytes;
}

class SerialPortIo : public ::testing::Test {
protected:
    void SetUp() override {
        port.SetDevicePath(pty.SlavePath());
        port.SetXonXoff(true);
        port.SetEventHandler(recorder.Handler());
    }
    void openPort() {
        PortError error;
        ASSERT_EQ(port.Open(&error), S_OK) << error.text;
        ASSERT_TRUE(port.IsOpen());
        ASSERT_EQ(port.DevicePath(), pty.SlavePath());
    }

    PseudoTerminal pty;
    Recorder recorder;
    SerialPort port;
};

// Exclusive mode outlives the last close on a pseudo-terminal; only an
// unprivileged user sees the refused reopen that follows.
TEST_F(SerialPortIo, ReopensAfterCloseAsAnUnprivilegedUser) {
    ASSERT_EQ(::chown(pty.SlavePath().c_str(), 65534, 65534), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        SerialPort again;
        again.SetDevicePath(pty.SlavePath());
        for (int round = 0; round < 2; ++round) {
            if (again.Open() != S_OK)
                ::_exit(10 + round);
            again.Close();
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "open of round " << WEXITSTATUS(status) - 10 << " failed";
}

TEST_F(SerialPortIo, DeliversEveryByteInOrder) {
    openPort();
    const std::string sent = AllBytes(5000); // NUL, CR and LF included: nothing is translated
    pty.Send(sent);
    ASSERT_TRUE(recorder.WaitForBytes(sent.size())) << recorder.Received().size();
    EXPECT_EQ(recorder.Received(), sent);
    EXPECT_EQ(recorder.Lost(), 0);
}

TEST_F(SerialPortIo, WrittenBytesArriveOnTheFarEnd) {
    openPort();
    const std::string text = AllBytes(3000);
    ASSERT_EQ(port.Write(text), S_OK);
    ASSERT_EQ(port.Write('\n'), S_OK);
    ASSERT_EQ(port.Write(std::string_view("@@@@")), S_OK);
    EXPECT_EQ(pty.Receive(text.size() + 5), text + "\n@@@@");
}

// The reader holds a chunk it has taken from the device while it delivers the
// first character; the flush must drop the rest of the chunk and what is still
// waiting in the device.
TEST_F(SerialPortIo, FlushInputDropsWhatWasNotDelivered) {
    Gate delivering, resume;
    recorder.onEvent = [&](CommEvent, char ch) {
        if (ch == 'A') {
            delivering.Open();
            resume.Wait();
        }
    };
    openPort();
    pty.Send("A" + std::string(1500, 'x'));
    ASSERT_TRUE(delivering.Wait());
    port.FlushInput();
    resume.Open();

    pty.Send("Z");
    ASSERT_TRUE(recorder.WaitFor(
        [](const std::string& got, int) { return got.find('Z') != std::string::npos; }));
    EXPECT_EQ(recorder.Received(), "AZ");
}

TEST_F(SerialPortIo, FlushOutputKeepsThePortUsable) {
    openPort();
    port.FlushOutput();
    ASSERT_EQ(port.Write("ok"), S_OK);
    EXPECT_EQ(pty.Receive(2), "ok");
}

// A line sent without echo check is followed at once by the next attempt's
// flush; on a pseudo-terminal that flush must not take the line from the far
// end before it has read it.
TEST_F(SerialPortIo, FlushOutputOnAPseudoTerminalKeepsWhatWasWritten) {
    openPort();
    std::string expected;
    for (int line = 0; line < 200; ++line) {
        ASSERT_EQ(port.Write("@\n"), S_OK);
        port.FlushOutput();
        expected += "@\n";
    }
    EXPECT_EQ(pty.Receive(expected.size()), expected);
}

TEST_F(SerialPortIo, CloseWhileTheReaderWaitsReturnsAtOnce) {
    openPort();
    auto started = std::chrono::steady_clock::now();
    port.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s); // a hang guard only
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.DevicePath(), "");
    EXPECT_EQ(port.Write('x'), E_UNEXPECTED);
    port.Close(); // twice is harmless, and so is the destructor after it

    // The device is free again.
    openPort();
    pty.Send("again");
    EXPECT_TRUE(recorder.WaitForBytes(5));
}

TEST_F(SerialPortIo, CloseWaitsForAHandlerCallInProgress) {
    Gate delivering, resume;
    std::atomic<bool> handlerReturned{false};
    recorder.onEvent = [&](CommEvent, char) {
        delivering.Open();
        resume.Wait();
        handlerReturned = true;
    };
    openPort();
    pty.Send("A");
    ASSERT_TRUE(delivering.Wait());

    std::atomic<bool> returnedBeforeHandler{true};
    std::thread closer([&] {
        port.Close();
        returnedBeforeHandler = !handlerReturned;
    });
    std::this_thread::sleep_for(50ms); // gives close() the chance to return too early
    resume.Open();
    closer.join();
    EXPECT_FALSE(returnedBeforeHandler);
}

// XOFF from the far end holds the output; closing must not wait for XON.
TEST_F(SerialPortIo, CloseEndsAWriteHeldByXoff) {
    openPort();
    pty.Send("\x13");
    // The XOFF is taken by the line discipline, not delivered; a write after it
    // can no longer get through.
    std::atomic<HRESULT> result{S_OK};
    std::thread writer([&] { result = port.Write(std::string(100000, 'w')); });
    std::this_thread::sleep_for(50ms);
    port.Close();
    writer.join();
    EXPECT_EQ(result.load(), E_ABORT);
}

TEST_F(SerialPortIo, FarEndClosingGivesOneDeviceLostAndNoSpin) {
    openPort();
    pty.Send("bye");
    ASSERT_TRUE(recorder.WaitForBytes(3));
    pty.CloseMaster();
    ASSERT_TRUE(recorder.WaitFor([](const std::string&, int lost) { return lost > 0; }));

    // A reader that kept polling the hung-up descriptor would burn a core here.
    double cpuBefore = ProcessCpuSeconds();
    std::this_thread::sleep_for(1s);
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.2);
    EXPECT_EQ(recorder.Lost(), 1);
    EXPECT_EQ(recorder.Received(), "bye");
    EXPECT_TRUE(FAILED(port.Write('x')));

    auto started = std::chrono::steady_clock::now();
    port.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(SerialPortIo, SecondOpenOfTheDeviceIsRefused) {
    openPort();
    SerialPort second;
    second.SetDevicePath(pty.SlavePath());
    PortError error;
    EXPECT_EQ(second.Open(&error), kPortInUse);
    EXPECT_EQ(error.code, kPortInUse);
    EXPECT_THAT(error.text, HasSubstr("in use"));
    EXPECT_THAT(error.text, HasSubstr(pty.SlavePath()));
    EXPECT_FALSE(second.IsOpen());

    EXPECT_EQ(port.Open(&error), E_UNEXPECTED);
    EXPECT_TRUE(port.IsOpen());
    port.Close();
    EXPECT_EQ(second.Open(&error), S_OK) << error.text;
}

// A fresh, empty registry and a machine without serial devices, so that the
// serial-port list knows only what a test adds.
class SerialPortErrors : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/tq-serial-test-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        tempDir = dir;
        for (const char* sub : {"registry", "dev", "sys"})
            std::filesystem::create_directory(tempDir / sub);
        ::setenv("TQ_REGISTRY_DIR", (tempDir / "registry").c_str(), 1);
        ::setenv("TQ_DEV_DIR", (tempDir / "dev").c_str(), 1);
        ::setenv("TQ_SYS_TTY_DIR", (tempDir / "sys").c_str(), 1);
    }
    void TearDown() override {
        for (const char* name : {"TQ_REGISTRY_DIR", "TQ_DEV_DIR", "TQ_SYS_TTY_DIR"})
            ::unsetenv(name);
        std::filesystem::remove_all(tempDir);
    }
    std::filesystem::path tempDir;
};

TEST_F(SerialPortErrors, PortNumberOpensTheListedDevice) {
    PseudoTerminal pty;
    auto number = registry::AddSerialPort(pty.SlavePath());
    ASSERT_TRUE(number);
    SerialPort port;
    port.SetCommPort(*number);
    PortError error;
    ASSERT_EQ(port.Open(&error), S_OK) << error.text;
    EXPECT_EQ(port.DevicePath(), pty.SlavePath());
    ASSERT_EQ(port.Write("COM"), S_OK);
    EXPECT_EQ(pty.Receive(3), "COM");
}

TEST_F(SerialPortErrors, MissingDeviceIsNoSuchPort) {
    SerialPort port;
    port.SetDevicePath((tempDir / "ttyNONE").string());
    PortError error;
    EXPECT_EQ(port.Open(&error), kNoSuchPort);
    EXPECT_THAT(error.text, HasSubstr("No such port"));
    EXPECT_THAT(error.text, HasSubstr("ttyNONE"));
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortErrors, UnlistedPortNumberIsNoSuchPort) {
    SerialPort port;
    port.SetCommPort(250);
    PortError error;
    EXPECT_EQ(port.Open(&error), kNoSuchPort);
    EXPECT_THAT(error.text, HasSubstr("No such port: COM250"));
}

TEST_F(SerialPortErrors, NoPortChosen) {
    SerialPort port;
    PortError error;
    EXPECT_EQ(port.Open(&error), E_INVALIDARG);
    EXPECT_EQ(port.Open(), E_INVALIDARG);
}

TEST_F(SerialPortErrors, NotATerminal) {
    auto file = tempDir / "plain";
    { std::ofstream(file) << "x"; }
    SerialPort port;
    port.SetDevicePath(file.string());
    PortError error;
    EXPECT_TRUE(FAILED(port.Open(&error)));
    EXPECT_THAT(error.text, HasSubstr("Not a serial port"));
}

// Denied access names the group to join. Checked in a child without
// privileges, since a privileged user is never denied.
TEST_F(SerialPortErrors, PermissionDeniedNamesTheOwningGroup) {
    auto device = tempDir / "ttyLOCKED";
    { std::ofstream(device) << ""; }
    ::chmod(device.c_str(), 0660);
    ::chmod(tempDir.c_str(), 0755);
    group* owner = ::getgrgid(::getegid());
    ASSERT_NE(owner, nullptr);
    const std::string expected = std::string("member of the group \"") + owner->gr_name + "\"";

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        SerialPort port;
        port.SetDevicePath(device.string());
        PortError error;
        bool ok = port.Open(&error) == E_ACCESSDENIED &&
                  error.text.find(expected) != std::string::npos &&
                  error.text.find("Permission denied") != std::string::npos;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << expected;
}

} // namespace
} // namespace tq::serial::testing
