// The Code Error dialog in a window system: the report with Abort, Ignore
// (when offered), Copy and Clear, shown through the os layer's message box.
// The vm calls it through its hook table.
// May call: os/ (message boxes, the clipboard), the message pump.
#pragma once

struct ErrorDialogRecord;

// True when "Abort" was chosen.
bool ErrorDialog_ShowInWindow(const ErrorDialogRecord& record);
