// TQZelkaVRP: the first family's setup and control program.

#include "app/program_document.h"
#include "app/server_setup.h"
#include "app/zelka_vrp_app.h"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace tq::setup_program::app;
    CTQZelkaVRPApp app(argc, argv, [] {
        // A server that cannot be registered shows itself when the document creates its
        // objects; the reason goes to the terminal.
        for (const QString& failure : RegisterMissingServers(ServerFolders())) {
            std::fprintf(stderr, "TQZelkaVRP: %s\n", failure.toLocal8Bit().constData());
        }
        return CreateProgramDocument();
    });
    return app.Run();
}
