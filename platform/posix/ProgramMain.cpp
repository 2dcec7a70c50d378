#include "platform/ProgramMain.h"

// Here the arguments are the bytes as given, which the programs take for UTF-8 text.
int main(int argc, char** argv) { return ProgramMain(argc, argv); }
