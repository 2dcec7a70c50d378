#include "platform/CommandLine.h"

namespace platform {

// The standard streams write their bytes as they are already.
void WriteStandardStreamsUnchanged() {}

}  // namespace platform
