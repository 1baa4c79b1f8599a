#include "engine/runner/error_dialog.h"

#include "engine/runner/host.h"
#include "engine/vm/error_report.h"
#include "os/os_clipboard.h"
#include "os/os_window.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

bool ErrorDialog_ShowInWindow(const ErrorDialogRecord& record)
{
    const char* shownText = record.text != nullptr ? record.text : "";
    // No display (a headless run or the test driver): the text goes to
    // standard error and nobody waits for a choice.
    if (OS_Video_IsHeadless()) {
        std::fprintf(stderr, "Code Error: %s\n", shownText);
        return !record.ignoreOffered;
    }
    for (int pass = 0; pass < 2; ++pass) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Win32_PumpMessages();
    }
    static const char* const kWithIgnore[] = {"Abort", "Ignore", "Copy", "Clear"};
    static const char* const kWithoutIgnore[] = {"Abort", "Copy", "Clear"};
    // Copy and Clear show the box again, as the dialog stays open for them.
    std::string text = shownText;
    bool cleared = false;
    for (;;) {
        const char* const* buttons = record.ignoreOffered ? kWithIgnore : kWithoutIgnore;
        const int count = record.ignoreOffered ? 4 : 3;
        const int pressed = OS_ShowMessageBoxButtons("Code Error", text.c_str(), buttons, count);
        if (pressed < 0)
            return !record.ignoreOffered;
        const std::string choice = buttons[pressed];
        if (choice == "Abort")
            return true;
        if (choice == "Ignore")
            return false;
        if (choice == "Copy" && !cleared)
            OS_SetClipboardText(text.c_str());
        else if (choice == "Clear") {
            cleared = true;
            text.assign(1, ' ');
        }
    }
}
