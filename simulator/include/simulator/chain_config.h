#pragma once

// A first-family chain described in "key=value" lines, as the ampsim command reads it:
//
//   amps=3                       number of amplifiers (ids 1000001, 1000002, ...)
//   awake=1                      powered at start
//   channels=CC1,P1              channel types of every amplifier
//   busy.R_S_U=200               busy time of a command in ms
//   amp2.id=2345678              per amplifier: id, identification, serial, version1,
//   amp2.channels=C1,C1_L,I1     version2, battery (0/1), channels, aux (one per channel),
//   amp2.aux=AUX3,NO AUX MOUNTED set.<keyword> (an initial amplifier setting)
//   amp2.ch1.set.O_S=O_S_10      per channel: number, date, set.<keyword>
//
// Blank lines and lines starting with "#" are skipped; a later key wins.

#include "simulator/zelka_chain.h"

#include <string_view>

namespace tq::sim {

// Throws std::invalid_argument naming the line of the first key it cannot use.
ZelkaChainOptions ParseZelkaChainConfig(std::string_view text);

} // namespace tq::sim
