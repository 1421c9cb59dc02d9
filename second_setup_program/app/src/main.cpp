// Hovlek: the second family's setup and control program.

#include "second_setup_program/hovlek_app.h"
#include "second_setup_program/program_document.h"

int main(int argc, char** argv) {
    tq::second_setup_program::CTQZelkaVRPApp app(argc, argv,
                                                 tq::second_setup_program::CreateProgramDocument);
    return app.Run();
}
