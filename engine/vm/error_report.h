// Run-time error reports: the one composer of a script error's report
// (where it happened, what happened, the call stack), the delivery tail that
// shows, records and prints it, the "Code Error" dialog, and the name tables
// of events, keys, mouse, other and asynchronous events that reports use.
// Invariant: once the variable names of a game are loaded, a composed report
// never returns to its caller: it is thrown as a KZVSLException. Before that
// it is delivered at once; once a fatal report ended the game (aborting),
// later reports compose but deliver nothing.
// May call: the consoles, the script stack, events, objects and rooms of the
// runner, the window's message box, input, the exceptions.
#pragma once

#include <cstdint>
#include <string>

// Composes the report of message and throws it (variable names loaded, and
// noThrow clear) or delivers it with Error_Report.
void Code_ReportFatalError(const char* message, bool fatal, bool noThrow);
// The delivery tail for a text composed elsewhere.
// The runtime's raise hook: once the game's variable names are loaded a
// run-time error is thrown as a KZVSLException (Code_ReportFatalError);
// false before that.
bool Error_RaiseFromRuntime(const char* message);
void Error_Report(const char* text, bool fatal);

// The dialog record: the text to show and whether "Ignore" is offered.
struct ErrorDialogRecord {
    const char* text;
    bool ignoreOffered;
};
// Shows the report; true when the user chose "Abort".
bool ErrorDialog_Show(const char* text, bool ignoreOffered);
// The report as the dialog shows it: a rule of underscores, tabs as seven
// spaces, each CR or LF (with a CR or LF right after it) one "\r\n".
std::string ErrorDialog_FormatText(const char* text);
// The modal dialog; true for "Abort".
bool ErrorDialog_Run(ErrorDialogRecord* record);
// Stands in for the dialog (tests); null restores the window's box.
using ErrorDialogHook = bool (*)(const ErrorDialogRecord& record);
void ErrorDialog_SetHook(ErrorDialogHook hook);

// Switches of the reports.
void Error_SetErrorsFatal(bool fatal);
bool Error_ErrorsFatal();
void Error_SetDialogsShown(bool shown);
bool Error_DialogsShown();
void Error_SetBreakOnError(bool on);
// The variable-name table of the loaded game: once set, reports are thrown.
void Error_SetVariableNamesLoaded(bool loaded);
bool Error_VariableNamesLoaded();
// The shader being compiled (event type -1) and whether its pixel stage is;
// a null name: none.
void Error_SetCurrentShader(const char* name, bool pixelStage);

// Name texts; the first two share static buffers (512 and 64 bytes) that the
// next call overwrites.
const char* Event_GetDescription(int32_t type, int32_t number);
const char* Key_GetName(int32_t key);
const char* MouseEvent_GetName(int32_t number);
const char* OtherEvent_GetName(int32_t number);
const char* AsyncEvent_GetName(int32_t number);
