// Run-time error reports of script-visible mistakes. For now the report is
// printed ("ERROR!!! :: %s") on the runner console, remembered as the last
// error text, and the call returns; the full report, the error dialog and the
// throw as an exception come with the script error handling.
// May call: the consoles.
#pragma once

void ReportRuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportRuntimeErrorText(const char* text);

// The last report's text ("" when none), and a reset for tests and restarts.
const char* Error_GetLastText();
void Error_ClearLast();
// While set, reports only set the error-happened flag.
void Error_SetCatching(bool catching);
bool Error_IsCatching();
bool Error_Happened();
