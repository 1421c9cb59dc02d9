#pragma once

// The arguments both programs' demo openers take: PORT [--screenshots FOLDER].

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tq::test_support {

struct DemoArguments {
    int port = 0;
    // Empty: the demo stays open for the user.
    std::string screenshots;
};

// The port number (1 or more, digits only) and the optional picture folder; none, with the
// usage of program on the error stream, when the arguments are anything else.
inline std::optional<DemoArguments> ParseDemoArguments(int argc, char** argv, const char* program) {
    const auto usage = [program] {
        std::fprintf(stderr, "usage: %s PORT [--screenshots FOLDER]\n", program);
        return std::nullopt;
    };
    if (argc != 2 && argc != 4) {
        return usage();
    }
    const std::string_view portText = argv[1];
    DemoArguments arguments;
    const auto parsed =
        std::from_chars(portText.data(), portText.data() + portText.size(), arguments.port);
    if (parsed.ec != std::errc() || parsed.ptr != portText.data() + portText.size() ||
        arguments.port < 1) {
        return usage();
    }
    if (argc == 4) {
        if (std::string_view(argv[2]) != "--screenshots") {
            return usage();
        }
        arguments.screenshots = argv[3];
    }
    return arguments;
}

} // namespace tq::test_support
