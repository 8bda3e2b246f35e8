// Ctrl+C, a kill or a closed terminal during a render. The handler only notes
// the signal; the render stops at its next block and leaves the way a failed
// write does, which removes the temporary file and keeps an old file whole.
#pragma once

namespace VelkTools
{
// Catches SIGINT, SIGTERM and SIGHUP from now on, but for those already
// ignored (a background job's SIGINT, nohup's SIGHUP), which stay ignored.
void catchInterrupts();

// The signal caught since, or 0.
int interruption();

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* signalName(int signal);

// Ends the process by `signal` as if it had not been caught, so that a shell
// sees it (and shows 128 + its number) and a script's loop stops too.
[[noreturn]] void endBy(int signal);
} // namespace VelkTools
