/*
 * Turns a settings text into checked values and writes such values into a termios. Parsing accepts
 * a text whole or not at all, so the second step can rely on the ranges the first enforces.
 * Neither step touches a device: the caller reads the termios beforehand and sets it afterwards.
 */
#include "line_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace tq::serial {

namespace {

// The B constants are codes that need not equal the rate, hence the pairs. A rate outside the
// table, such as 14400, is refused.
constexpr std::array<std::pair<unsigned, speed_t>, 30> kSpeeds{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

// The whole field must be a decimal number.
std::optional<unsigned> Number(std::string_view field) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars skips no blanks and stops at the first non-digit, so "96x" fails on the end
    // check, while " 8" and a value too large for unsigned fail on ec.
    if (ec != std::errc() || end != field.data() + field.size() || field.empty())
        return std::nullopt;
    return value;
}

std::string_view NextField(std::string_view& rest) {
    auto comma = rest.find(',');
    // Without a comma the count is npos, which takes all that remains.
    auto field = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return field;
}

} // namespace

std::optional<LineSettings> ParseLineSettings(std::string_view text) {
    // Exactly three commas mean four fields, so "9600,n,8" is refused here.
    if (std::count(text.begin(), text.end(), ',') != 3)
        return std::nullopt;
    // Each NextField call shortens text, so these four statements must keep the order of the
    // fields.
    auto baud = Number(NextField(text));
    auto parityField = NextField(text);
    auto data = Number(NextField(text));
    auto stop = Number(NextField(text));

    LineSettings settings;
    // A baud field that was no number matches no entry and ends in the same refusal as an unknown
    // rate.
    auto speed = std::find_if(kSpeeds.begin(), kSpeeds.end(),
                              [&](const auto& entry) { return baud && entry.first == *baud; });
    if (speed == kSpeeds.end())
        return std::nullopt;
    settings.speed = speed->second;

    // Must come before front(), which is undefined on an empty field.
    if (parityField.size() != 1)
        return std::nullopt;
    // The cast matters because tolower is undefined for negative char values.
    settings.parity =
        static_cast<char>(std::tolower(static_cast<unsigned char>(parityField.front())));
    if (std::string_view("neoms").find(settings.parity) == std::string_view::npos)
        return std::nullopt;

    if (!data || *data < 5 || *data > 8 || !stop || (*stop != 1 && *stop != 2))
        return std::nullopt;
    settings.dataBits = static_cast<int>(*data);
    settings.stopBits = static_cast<int>(*stop);
    return settings;
}

void ApplyLineSettings(termios& tio, const LineSettings& settings, bool xonXoff) {
    // NULs, breaks and parity marks reach the owner unchanged, as received.
    tio.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                     IUCLC | IXON | IXOFF | IXANY | IMAXBEL);
    if (xonXoff)
        tio.c_iflag |= IXON | IXOFF; // never IXANY: any echoed character would resume output
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);

    // Cleared before anything is set, since the size is a field of several bits: CS7 ORed onto an
    // old CS8 would still read as CS8.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem status lines, so a missing carrier does not hang up the line.
    tio.c_cflag |= CREAD | CLOCAL;
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // dataBits must be 5 to 8, as ParseLineSettings ensures; 8 gives index 3, CS8.
    tio.c_cflag |= kSizes[settings.dataBits - 5];
    if (settings.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    switch (settings.parity) {
    case 'e':
        tio.c_cflag |= PARENB;
        break;
    case 'o':
        tio.c_cflag |= PARENB | PARODD;
        break;
    case 'm': // stick parity: PARODD selects a parity bit that is always 1
        tio.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case 's':
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }

    // Without IXON and IXOFF these two characters pass as ordinary data.
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
    // With O_NONBLOCK, VMIN 1 makes an empty read fail with EAGAIN, so that a
    // read of 0 bytes means the line hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    // Changes only the struct; the speed takes effect with the caller's tcsetattr.
    cfsetispeed(&tio, settings.speed);
    cfsetospeed(&tio, settings.speed);
}

} // namespace tq::serial
