#include "engine_harness.h"

namespace {

// Short waits, so that the end-to-end tests run fast; the echo and answer time-outs keep a
// wide margin for a loaded machine and the sanitizer builds.
const bool kTimings = [] {
    tq::zelka::test::UseTimingFile("idle delay=20\n"
                                   "wait after power on=10\n"
                                   "zelka delay=0\n"
                                   "wait after time out=20\n"
                                   "echotimeout=250\n"
                                   "character delay=1\n"
                                   "querytimeout=300\n"
                                   "round delay=0\n"
                                   "power on delay=10\n"
                                   "wait after power off=30\n"
                                   "address delay=1\n");
    return true;
}();

} // namespace
