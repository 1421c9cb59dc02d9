/*
 * Checks that a settings text such as "9600,n,8,1" turns into the right termios fields. One table
 * of rows feeds two tests: the first applies the parsed text to a struct in memory, the second
 * opens a port on a pseudo-terminal and reads the line back from the kernel. Both end in
 * ExpectSettings, whose mask leaves out bits a pseudo-terminal does not keep. A last test hands
 * malformed texts to a port and checks that the good settings given before them still apply.
 */
#include "line_settings.h"
#include "pseudo_terminal.h"

#include <termios.h>

namespace tq::serial::testing {
namespace {

struct SettingsRow {
    const char* text;
    bool xonXoff;
    speed_t speed;
    // Odd is PARENB | PARODD and mark adds CMSPAR to both; space is PARENB | CMSPAR, even PARENB
    // alone.
    tcflag_t parity; // of PARENB | PARODD | CMSPAR
    tcflag_t size;
    bool twoStopBits;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SettingsRow; failures then show the text instead of raw bytes.
void PrintTo(const SettingsRow& row, std::ostream* out) {
    *out << '"' << row.text << '"';
}

// What the row asks of the termios settings; the bits in ignored are left out.
void ExpectSettings(const termios& tio, const SettingsRow& row, tcflag_t ignored) {
    EXPECT_EQ(cfgetispeed(&tio), row.speed);
    EXPECT_EQ(cfgetospeed(&tio), row.speed);
    // The mask is taken off both sides. With PARENB ignored, an "e" row compares 0 with 0, so only
    // the in-memory test tells even from no parity; PARODD and CMSPAR still separate odd, mark and
    // space.
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR) & ~ignored, row.parity & ~ignored);
    EXPECT_EQ(tio.c_cflag & CSIZE & ~ignored, row.size & ~ignored);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, row.twoStopBits);
    EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);

    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), row.xonXoff ? tcflag_t(IXON | IXOFF) : 0u);
    EXPECT_EQ(tio.c_iflag & IXANY, 0u);
    // Both characters are expected even in a row with flow control off.
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);

    // Raw: every byte passes unchanged, one read per arrival.
    EXPECT_EQ(tio.c_iflag & (IGNBRK | BRKINT | IGNPAR | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL),
              0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 1);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

// A pseudo-terminal always keeps eight data bits without a parity bit; it
// stores the rest as given.
constexpr tcflag_t kForcedByPty = CSIZE | PARENB;

class SerialPortSettings : public ::testing::TestWithParam<SettingsRow> {};

TEST_P(SerialPortSettings, BuiltFromTheText) {
    const auto& row = GetParam();
    auto settings = ParseLineSettings(row.text);
    ASSERT_TRUE(settings);
    termios tio{};
    // Starts from flags that ExpectSettings mostly wants cleared, so code that only sets bits
    // would fail here; a zeroed struct would hide that.
    tio.c_iflag = ICRNL | IXANY | ISTRIP | IMAXBEL;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
    tio.c_cflag = CRTSCTS | CS7 | PARENB;
    ApplyLineSettings(tio, *settings, row.xonXoff);
    ExpectSettings(tio, row, 0);
}

// The slave's settings as the port left them, read through a descriptor of
// the test's own opened before the port took the device.
TEST_P(SerialPortSettings, ReadBackFromTheSlave) {
    const auto& row = GetParam();
    PseudoTerminal pty;
    // O_NOCTTY keeps the slave from becoming the test process's controlling terminal.
    int slave = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);

    SerialPort port;
    port.SetDevicePath(pty.SlavePath());
    ASSERT_EQ(port.SetSettings(row.text), S_OK);
    port.SetXonXoff(row.xonXoff);
    PortError error;
    ASSERT_EQ(port.Open(&error), S_OK) << error.text;

    termios tio{};
    ASSERT_EQ(::tcgetattr(slave, &tio), 0);
    ExpectSettings(tio, row, kForcedByPty);
    port.Close();
    ::close(slave);
}

// Each of the nine rows runs in both tests. Parity letters appear in both cases, and the second
// row is the one with flow control off.
INSTANTIATE_TEST_SUITE_P(
    SerialPort, SerialPortSettings,
    ::testing::Values(SettingsRow{"9600,n,8,1", true, B9600, 0, CS8, false},
                      SettingsRow{"9600,N,8,1", false, B9600, 0, CS8, false},
                      SettingsRow{"19200,e,7,1", true, B19200, PARENB, CS7, false},
                      SettingsRow{"1200,O,7,2", true, B1200, PARENB | PARODD, CS7, true},
                      SettingsRow{"4800,m,8,1", true, B4800, PARENB | PARODD | CMSPAR, CS8, false},
                      SettingsRow{"2400,S,6,2", true, B2400, PARENB | CMSPAR, CS6, true},
                      SettingsRow{"110,n,5,2", true, B110, 0, CS5, true},
                      SettingsRow{"115200,e,8,1", true, B115200, PARENB, CS8, false},
                      SettingsRow{"4000000,n,8,1", true, B4000000, 0, CS8, false}));

TEST(SerialPortSettingsText, BadTextsAreRefusedAndKeepTheSettings) {
    PseudoTerminal pty;
    int slave = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    SerialPort port;
    port.SetDevicePath(pty.SlavePath());
    // Differs from the bad texts in speed, parity and stop bits: had "9600,n,8,3" stored its speed
    // before its stop bits were refused, the check below would read B9600.
    ASSERT_EQ(port.SetSettings("19200,o,7,2"), S_OK);

    // Being a number is not enough for a speed: 9601, 14400 and 0 are refused too, as are blanks
    // around a field.
    for (const char* bad : {"",
                            "9600",
                            "9600,n,8",
                            "9600,n,8,1,",
                            "9600,n,8,1,0",
                            "9601,n,8,1",
                            "14400,n,8,1",
                            "0,n,8,1",
                            "-9600,n,8,1",
                            "abc,n,8,1",
                            " 9600,n,8,1",
                            "9600 ,n,8,1",
                            "9600,,8,1",
                            "9600,x,8,1",
                            "9600,nn,8,1",
                            "9600,n,4,1",
                            "9600,n,9,1",
                            "9600,n,8,0",
                            "9600,n,8,3",
                            "9600,n,8,1.5",
                            "9600,n,8,",
                            ",n,8,1",
                            "9600;n;8;1"}) {
        EXPECT_EQ(port.SetSettings(bad), E_INVALIDARG) << '"' << bad << '"';
    }

    PortError error;
    ASSERT_EQ(port.Open(&error), S_OK) << error.text;
    termios tio{};
    ASSERT_EQ(::tcgetattr(slave, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B19200));
    // PARENB and the data bits are left out because the pseudo-terminal forces them; PARODD alone
    // shows the odd parity.
    EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), tcflag_t(PARODD));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    port.Close();
    ::close(slave);
}

} // namespace
} // namespace tq::serial::testing
