/*
 * Hands the command line to RunProgram, whose result becomes the exit code.
 */
#include "ProgramEntry.h"

int main(int argc, char** argv) { return vexel::ui::RunProgram(argc, argv); }
