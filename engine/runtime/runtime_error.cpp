#include "engine/runtime/runtime_error.h"

#include "engine/platform/console.h"
#include "engine/runtime/runtime_hooks.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr size_t kReportBytes = 1024;
std::string g_LastErrorText;
bool g_ErrorsBeingCaught = false;
bool g_ErrorHappened = false;
bool g_Aborting = false;
}

void ReportRuntimeErrorText(const char* text)
{
    g_ErrorHappened = true;
    if (g_ErrorsBeingCaught)
        return;
    char message[kReportBytes];
    std::snprintf(message, sizeof message, "%s", text != nullptr ? text : "");
    // Once the game runs, the vm throws the report to script code. Before
    // that no game code runs; the engine's own callers (and the tests that
    // drive them bare) read the message as the last error text and go on.
    if (g_RuntimeHooks.raiseError(message))
        return;
    g_LastErrorText = message;
    RunnerConsole->Output("ERROR!!! :: %s\n", message);
}

void ReportRuntimeError(const char* format, ...)
{
    g_ErrorHappened = true;
    if (g_ErrorsBeingCaught)
        return;
    char message[kReportBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ReportRuntimeErrorText(message);
}

const char* Error_GetLastText() { return g_LastErrorText.c_str(); }
void Error_ClearLast()
{
    g_LastErrorText.clear();
    g_ErrorHappened = false;
    Error_ResetAborting();
}
bool Error_IsAborting() { return g_Aborting; }
void Error_SetAborting() { g_Aborting = true; }
void Error_ResetAborting() { g_Aborting = false; }
void Error_SetCatching(bool catching) { g_ErrorsBeingCaught = catching; }
bool Error_IsCatching() { return g_ErrorsBeingCaught; }
bool Error_Happened() { return g_ErrorHappened; }
void Error_ClearHappened() { g_ErrorHappened = false; }
void Error_SetHappened(bool happened) { g_ErrorHappened = happened; }
void Error_SetLastText(const char* text)
{
    g_LastErrorText = text != nullptr ? text : "";
}
