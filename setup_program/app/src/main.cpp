// TQZelkaVRP: the first family's setup and control program.

#include "app/program_document.h"
#include "app/zelka_vrp_app.h"

int main(int argc, char** argv) {
    tq::setup_program::app::CTQZelkaVRPApp app(argc, argv,
                                               tq::setup_program::app::CreateProgramDocument);
    return app.Run();
}
