#pragma once

// The ampsim command run as a process of its own beside a benchmark or test program, so that
// the time the chain costs is not counted with the program's own: started from the folder of
// the calling program, stopped with SIGTERM when the object goes.

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tq::sim {

class AmpsimProcess {
public:
    // Runs "ampsim" from the calling program's folder with the arguments and waits for the
    // port it serves; throws std::runtime_error when it does not start or names no port.
    explicit AmpsimProcess(const std::vector<std::string>& arguments);
    ~AmpsimProcess();
    AmpsimProcess(const AmpsimProcess&) = delete;
    AmpsimProcess& operator=(const AmpsimProcess&) = delete;

    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    std::FILE* output_ = nullptr;
    int port_ = 0;
};

} // namespace tq::sim
