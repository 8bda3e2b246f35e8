#include "tools/render/Interrupts.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <signal.h>

namespace VelkTools
{
namespace
{
volatile std::sig_atomic_t caught = 0;

// Async-signal-safe: one store, nothing else.
void noteSignal(int signal)
{
    caught = signal;
}

constexpr int caughtSignals[] = {SIGINT, SIGTERM, SIGHUP};
} // namespace

void catchInterrupts()
{
    for (const int signal : caughtSignals)
    {
        struct sigaction before = {};
        if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        // A write the signal lands in goes on: the render stops between blocks.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

int interruption()
{
    return caught;
}

const char* signalName(int signal)
{
    switch (signal)
    {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

void endBy(int signal)
{
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal); // not reached while the signal ends the process
}
} // namespace VelkTools
