// The user's answers to the runner's dialogs: the yes/no question, text and
// login input, file choosers, and the asynchronous forms that answer later
// with the asynchronous dialog event (7, 63).
// Least form: in a window the question is a Yes/No message box; text,
// login and file dialogs answer Cancel; without a display every dialog
// answers Cancel or No at once, so a headless run never blocks. An
// asynchronous form answers in the next asynchronous phase.
// Invariant: request ids count up from 0 and are never reused in a run.
// Main thread only. May call: os_window (message boxes), the asynchronous
// event queue (the answer maps).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

constexpr int32_t kAsyncDialogEvent = 63;

// The caption that every dialog shows: the window's caption.
void Dialog_SetCaption(const char* caption);
const char* Dialog_GetCaption();

// Yes (true) or No.
bool Dialog_Question(const char* caption, const char* text);
// The text entered, or nothing when cancelled.
std::optional<std::string> InputQuery_GetString(const char* caption, const char* text, const char* defaultText);
// The chosen path, or nothing when cancelled.
std::optional<std::string> FileDialog_Open(const char* filter, const char* fileName, const char* folder,
                                           const char* title);
std::optional<std::string> FileDialog_Save(const char* filter, const char* fileName, const char* folder,
                                           const char* title);

// The asynchronous forms: each returns its request id.
int32_t Dialog_MessageAsync(const char* text);
int32_t Dialog_QuestionAsync(const char* text);
int32_t InputQuery_GetStringAsync(const char* caption, const char* text, const char* defaultText);
int32_t Dialog_LoginAsync(const char* userName, const char* password);

// The request counter and caption back to their start (game start, tests).
void Dialogs_Reset();
