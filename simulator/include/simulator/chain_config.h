#pragma once

// Chains described in "key=value" lines, as the ampsim command reads them. Blank lines and
// lines starting with "#" are skipped; a later key wins. Both families:
//
//   amps=3                       number of amplifiers (ids 1000001, 1000002, ...)
//   awake=1                      powered at start
//   busy.R_S_U=200               busy time of a command in ms
//   ampN.id=2345678              per amplifier: id, identification, serial, version1, version2,
//   ampN.set.<keyword>=<value>   and initial amplifier settings
//
// First family:
//
//   channels=CC1,P1              channel types of every amplifier
//   amp2.channels=C1,C1_L,I1     per amplifier: battery (0/1), channels, aux (one per channel)
//   amp2.aux=AUX3,NO AUX MOUNTED
//   amp2.ch1.set.O_S=O_S_10      per channel: number, date, set.<keyword>
//
// Second family (sixteen channels each):
//
//   amp2.identification=TQRv40B  the model ("TQRv40A" unless told); quoted=1 answers it quoted
//   amp2.number=1                the configuration's number field, as answered
//   amp2.types=CC1,CC1,          channel types from channel 1 on (empty: not fitted)
//   amp2.aux=AUX2,AUX2           aux modules from channel 1 on (the rest keep N_A_F_M)
//   amp2.refuse=G,EN             commands refused with a range error (as sent: G, EN, DI, ...)
//   amp2.ch3.type=CC1            per channel: type, aux, set.<keyword>, and
//   amp2.ch3.transducer=4711,10.5,V/PA,123456   type, sensitivity, unit[, serial]; none: off
//   amp2.ch3.overload=voltage    none, voltage, signal or both
//
// Amplifier-wide lists go in before a channel's own keys, whatever their order.

#include "simulator/rv40_chain.h"
#include "simulator/zelka_chain.h"

#include <string>
#include <string_view>

namespace tq::sim {

// Each throws std::invalid_argument naming the line of the first key it cannot use.
ZelkaChainOptions ParseZelkaChainConfig(std::string_view text);
Rv40ChainOptions ParseRv40ChainConfig(std::string_view text);

// The description of the second family's demonstration chain: three amplifiers with
// transducers, the second a TQRv40B, the third with aux modules.
std::string Rv40DemoChain();

} // namespace tq::sim
