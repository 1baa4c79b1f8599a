// Run-time error reports of script-visible mistakes: the one place where the
// runtime's lesser errors (bad calls, bad with-targets, bad conversions) are
// raised. While errors are being caught (built-ins that test for failure,
// the debugger's watch evaluation) a report only sets the error-happened
// flag. Otherwise the message is formatted into 1,024 bytes (longer text is
// cut). Once the game's variable names are loaded it is reported through
// the vm's raise hook, which throws a KZVSLException. Before that (no game
// code runs yet) the message is remembered as the last error text and
// printed as "ERROR!!! :: %s", and the caller goes on with a neutral value.
// May call: the hook table (the vm installs the raise).
#pragma once

void ReportRuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text is reported as it stands (never read as a format).
void ReportRuntimeErrorText(const char* text);

// The last report's text ("" when none), and a reset for tests and restarts
// (it also forgets that a fatal report ended the game).
const char* Error_GetLastText();
void Error_ClearLast();
// While set, reports only set the error-happened flag.
void Error_SetCatching(bool catching);
bool Error_IsCatching();
// A fatal report ends the game: later reports are dropped until a restart
// (or a test) forgets it.
bool Error_IsAborting();
void Error_SetAborting();
void Error_ResetAborting();
// Set by every report; cleared by the code executor before each run.
bool Error_Happened();
void Error_ClearHappened();
// error_occurred and error_last: scripts may set the flag and the text.
void Error_SetHappened(bool happened);
void Error_SetLastText(const char* text);
