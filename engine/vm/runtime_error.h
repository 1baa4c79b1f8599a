// Run-time error reports of script-visible mistakes: the one place where the
// runtime's lesser errors (bad calls, bad with-targets, bad conversions) are
// raised. While errors are being caught (built-ins that test for failure,
// the debugger's watch evaluation) a report only sets the error-happened
// flag. Otherwise the message is formatted into 1,024 bytes (longer text is
// cut), remembered as the last error text and delivered as "ERROR!!! :: %s"
// on the runner console; the call then returns and the caller goes on with a
// neutral value. The error dialog and the throw as an exception join this
// routine with the script error handling.
// May call: the consoles.
#pragma once

void ReportRuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text is reported as it stands (never read as a format).
void ReportRuntimeErrorText(const char* text);

// The last report's text ("" when none), and a reset for tests and restarts.
const char* Error_GetLastText();
void Error_ClearLast();
// While set, reports only set the error-happened flag.
void Error_SetCatching(bool catching);
bool Error_IsCatching();
// Set by every report; cleared by the code executor before each run.
bool Error_Happened();
void Error_ClearHappened();
// error_occurred and error_last: scripts may set the flag and the text.
void Error_SetHappened(bool happened);
void Error_SetLastText(const char* text);
