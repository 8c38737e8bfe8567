// Commands whose bodies are not part of this build yet. Each answers one
// plain sentence until its family lands and removes it from this file.
//
// Every command of the table is built now; the file stays as the place for
// a command added before its body exists.
#include "app/command_bodies.h"

namespace corvane::commands {}  // namespace corvane::commands
