/*
 * Checks once, at construction, whether standard error is a terminal; the escape object keeps that
 * answer.
 */
#include "platform/Process.h"

#include <unistd.h>

namespace platform {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

LineErasingEscape::LineErasingEscape() : works_(StandardErrorIsTerminal()) {}

LineErasingEscape::~LineErasingEscape() = default;

}  // namespace platform
