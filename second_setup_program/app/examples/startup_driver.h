#pragma once

// Plays the user at the second program's start: ticks the given ports in the port choice and,
// once their amplifiers are found, read and identified (nothing pending), shows them all in
// the grids. For the demo, the end-to-end test and the benchmarks; the program itself asks the
// user.

#include "second_setup_program/hovlek_app.h"
#include "second_setup_program/zelka_vrp_doc.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace tq::second_setup_program {

class StartUpDriver : public QObject {
    Q_OBJECT

public:
    // filled runs once, when every amplifier found is in the grids; atChoice, when given, once
    // the port choice is open, before the ports are ticked.
    StartUpDriver(CTQZelkaVRPApp& app, std::vector<int> ports, std::function<void()> filled,
                  std::function<void(QDialog&)> atChoice = {});

    CTQZelkaVRPDoc* Document() const;
    bool PortsChosen() const { return portsChosen_; }
    // Milliseconds from the driver's construction to the ports chosen and to the grids
    // filled (-1 until then).
    qint64 ChosenAtMs() const { return chosenAtMs_; }
    qint64 FilledAtMs() const { return filledAtMs_; }

private:
    void Step();

    CTQZelkaVRPApp& app_;
    std::vector<int> ports_;
    std::function<void()> filled_;
    std::function<void(QDialog&)> atChoice_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool portsChosen_ = false;
    qint64 chosenAtMs_ = -1;
    qint64 filledAtMs_ = -1;
};

} // namespace tq::second_setup_program
