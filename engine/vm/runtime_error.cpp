#include "engine/vm/runtime_error.h"

#include "engine/runner/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
constexpr size_t kReportBytes = 1024;
char g_LastErrorText[kReportBytes];
bool g_ErrorsBeingCaught = false;
bool g_ErrorHappened = false;
}

void ReportRuntimeErrorText(const char* text)
{
    g_ErrorHappened = true;
    if (g_ErrorsBeingCaught)
        return;
    std::snprintf(g_LastErrorText, sizeof g_LastErrorText, "%s", text != nullptr ? text : "");
    RunnerConsole->Output("ERROR!!! :: %s\n", g_LastErrorText);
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

const char* Error_GetLastText() { return g_LastErrorText; }
void Error_ClearLast()
{
    g_LastErrorText[0] = '\0';
    g_ErrorHappened = false;
}
void Error_SetCatching(bool catching) { g_ErrorsBeingCaught = catching; }
bool Error_IsCatching() { return g_ErrorsBeingCaught; }
bool Error_Happened() { return g_ErrorHappened; }
void Error_ClearHappened() { g_ErrorHappened = false; }
void Error_SetHappened(bool happened) { g_ErrorHappened = happened; }
void Error_SetLastText(const char* text)
{
    std::snprintf(g_LastErrorText, sizeof g_LastErrorText, "%s", text != nullptr ? text : "");
}
