#pragma once

namespace tq::test_support {

// The second engine's timing file for tests: short waits, so that the tests run fast; the
// echo and answer time-outs keep a wide margin for a loaded machine and the sanitizer builds.
inline constexpr const char* kRv40TestSettings = "idle delay=20\n"
                                                 "wait after power on=10\n"
                                                 "zelka delay=0\n"
                                                 "wait after time out=20\n"
                                                 "echotimeout=250\n"
                                                 "character delay=1\n"
                                                 "querytimeout=400\n"
                                                 "querytimeoutshort=200\n"
                                                 "round delay=0\n"
                                                 "power on delay=10\n"
                                                 "wait after power off=30\n"
                                                 "address delay=1\n"
                                                 "numberofretries=1\n";

} // namespace tq::test_support
