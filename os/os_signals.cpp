#include "os/os_signals.h"

#include <signal.h>

#include <atomic>

namespace {
volatile sig_atomic_t g_StopRequested = 0;

void OnStopSignal(int) { g_StopRequested = 1; }
}

void OS_InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool OS_TakeStopRequest()
{
    if (g_StopRequested == 0)
        return false;
    g_StopRequested = 0;
    return true;
}
