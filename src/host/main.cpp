// Entry point: the window by default, or replay mode.
#include "host/program.h"

int main(int argc, char** argv) { return gorimon::RunProgram(argc, argv, nullptr); }
