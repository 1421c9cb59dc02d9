#include "engine_harness.h"

namespace {

// A chain that never echoes costs every character its whole echo time: keep it short, and
// the pause between fruitless discoveries, (1500 - round delay) x 2 ms, too.
const bool kTimings = [] {
    tq::zelka::test::UseTimingFile("idle delay=20\n"
                                   "wait after power on=10\n"
                                   "zelka delay=0\n"
                                   "wait after time out=5\n"
                                   "echotimeout=5\n"
                                   "character delay=1\n"
                                   "querytimeout=50\n"
                                   "round delay=1490\n"
                                   "power on delay=10\n"
                                   "wait after power off=10\n"
                                   "address delay=1\n");
    return true;
}();

} // namespace
