#include "platform/ProgramMain.h"

#include <sys/resource.h>

#include <cstdlib>  // tells __GLIBC__

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Whether this process may map only so much address space (ulimit -v).
bool AddressSpaceIsLimited() {
  rlimit limit{};
  return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

}  // namespace

// Here the arguments are the bytes as given, which the programs take for UTF-8 text.
int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Each thread that allocates gets an allocator heap of its own, reserving 64 MB of address
  // space. Where that space is limited, the threads share one heap rather than run short of
  // it; elsewhere each keeps its own, which scenes converted at once do not wait on.
  if (AddressSpaceIsLimited()) mallopt(M_ARENA_MAX, 1);
#endif
  return ProgramMain(argc, argv);
}
