#include "platform/ProgramMain.h"

#include <cstdlib>  // tells __GLIBC__

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Here the arguments are the bytes as given, which the programs take for UTF-8 text.
int main(int argc, char** argv) {
#ifdef __GLIBC__
  // The threads of a run allocate their batches' room once, and share one heap for it rather
  // than each reserving 64 MB of address space for a heap of its own, which is what a
  // limited address space would run short of.
  mallopt(M_ARENA_MAX, 1);
#endif
  return ProgramMain(argc, argv);
}
