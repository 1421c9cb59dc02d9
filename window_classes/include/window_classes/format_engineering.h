#pragma once

#include <QString>

namespace tq::window_classes {

// A number with three decimals and an SI prefix letter: 1000 gives "1.000 k", 1 gives
// "1.000 " (the blank stands for no prefix), 1e-6 gives "1.000 µ". The prefix is chosen by the
// magnitude, so a negative value keeps its sign ("-5.000 m"); 0 gives "0.000 z".
QString FormatEngineering(double value);

} // namespace tq::window_classes
