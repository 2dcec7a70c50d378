// The entry of every program: each defines ProgramMain, and the platform's main (posix/,
// win32/ProgramMain.cpp, the library velmora_main) calls it with the arguments as UTF-8
// text, since on Windows they come as UTF-16 (wmain, linked with -municode) so that no name
// is lost to a code page.
#pragma once

// The program's run over its UTF-8 arguments (its name first, as main's), answering the
// process's exit status. argv stays valid while it runs.
int ProgramMain(int argc, char** argv);
