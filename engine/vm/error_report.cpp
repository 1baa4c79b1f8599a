#include "engine/vm/error_report.h"

#include "engine/platform/console.h"
#include "engine/platform/run_options.h"
#include "engine/runtime/runtime_hooks.h"
#include "engine/vm/current_event.h"
#include "engine/vm/vm_hooks.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/script_stack.h"
#include "engine/vm/exceptions.h"
#include "engine/runtime/runtime_error.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr size_t kReportBytes = 32768;
constexpr int32_t kEventTypeRoomCreation = -2;
constexpr int32_t kEventTypeShader = -1;
constexpr int32_t kEventTypeTimeline = 100000;

bool g_ErrorsFatal = false;
bool g_DialogsShown = true;
bool g_BreakOnError = false;
bool g_VariableNamesLoaded = false;
std::string g_ShaderName;
bool g_ShaderPixelStage = false;
// The dispatcher's "no event" is -1 too: only a shader being compiled
// selects the shader form.
bool g_ShaderCompiling = false;
ErrorDialogHook g_DialogHook = nullptr;

bool Headless() { return g_Options.headless; }

bool DialogsOff()
{
    if (!g_DialogsShown)
        return true;
    for (const std::string& parameter : g_Parameters)
        if (parameter == "-noerrors")
            return true;
    return false;
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

const char* ObjectName(int32_t objectIndex) { return g_RuntimeHooks.objectName(objectIndex); }

// Where the error happened, by the current event type.
std::string ComposeWhere(const char* message, int32_t actionNumber)
{
    std::vector<char> buffer(kReportBytes, '\0');
    switch (g_EventType) {
    case kEventTypeRoomCreation:
        std::snprintf(buffer.data(), kReportBytes, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                      OrEmpty(g_VmHooks.currentRoomName()), message);
        break;
    case kEventTypeShader:
        if (!g_ShaderCompiling) {
            std::snprintf(buffer.data(), kReportBytes, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", "",
                          actionNumber, Event_GetDescription(g_EventType, g_EventNumber),
                          OrEmpty(ObjectName(g_EventObject)), message);
            break;
        }
        std::snprintf(buffer.data(), kReportBytes, "%s%s\n\n\n%s\n",
                      g_ShaderPixelStage ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                         : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ",
                      g_ShaderName.c_str(), message);
        break;
    case kEventTypeTimeline:
        // No timeline table yet: the moment's owner is named by its index.
        std::snprintf(buffer.data(), kReportBytes, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                      "", actionNumber, g_EventNumber, std::to_string(g_EventObject).c_str(), message);
        break;
    default: {
        const std::string description = Event_GetDescription(g_EventType, g_EventNumber);
        std::snprintf(buffer.data(), kReportBytes, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", "",
                      actionNumber, description.c_str(), OrEmpty(ObjectName(g_EventObject)), message);
        break;
    }
    }
    return buffer.data();
}
} // namespace

void Error_SetErrorsFatal(bool fatal) { g_ErrorsFatal = fatal; }
bool Error_ErrorsFatal() { return g_ErrorsFatal; }
void Error_SetDialogsShown(bool shown) { g_DialogsShown = shown; }
bool Error_DialogsShown() { return g_DialogsShown; }
void Error_SetBreakOnError(bool on) { g_BreakOnError = on; }
void Error_SetVariableNamesLoaded(bool loaded) { g_VariableNamesLoaded = loaded; }
bool Error_VariableNamesLoaded() { return g_VariableNamesLoaded; }
void Error_SetCurrentShader(const char* name, bool pixelStage)
{
    g_ShaderCompiling = name != nullptr;
    g_ShaderName = OrEmpty(name);
    g_ShaderPixelStage = pixelStage;
}

void Code_ReportFatalError(const char* message, bool fatal, bool noThrow)
{
    message = OrEmpty(message);
    // Compiled code has no interpreter frame: the action number stays 1 and
    // the line is the innermost call-stack record's.
    const int32_t actionNumber = 1;
    const char* whereName = nullptr;
    int32_t line = 0;
    std::vector<std::string> stack;
    if (g_ScriptStackHead != nullptr) {
        whereName = g_ScriptStackHead->name;
        line = g_ScriptStackHead->line;
    }
    for (const ScriptStackEntry* entry = g_ScriptStackHead; entry != nullptr; entry = entry->previous) {
        const char* name = OrEmpty(entry->name);
        stack.push_back(entry->line >= 0 ? std::string(name) + " (line " + std::to_string(entry->line) + ")" : name);
    }

    std::string report = ComposeWhere(message, actionNumber);
    if (report.size() > kReportBytes - 1)
        report.resize(kReportBytes - 1);
    report += "\n";

    if (!noThrow && g_VariableNamesLoaded) {
        // The exception owns copies of the stack lines (freed as it takes them).
        std::vector<char*> lines;
        lines.reserve(stack.size());
        for (const std::string& text : stack) {
            auto* copy = static_cast<char*>(KAVO_ALLOC(text.size() + 1, false));
            std::memcpy(copy, text.c_str(), text.size() + 1);
            lines.push_back(copy);
        }
        RValue exception;
        exception.flags = 0;
        RValue_InitUnset(&exception);
        Exception_Create(&exception, message, report.c_str(), whereName != nullptr ? whereName : "unknown", line,
                         lines.data(), static_cast<int32_t>(lines.size()));
        KZVSLException thrown(exception);
        RValue_Release(&exception);
        throw thrown;
    }
    Error_Report(report.c_str(), fatal);
}

bool Error_RaiseFromRuntime(const char* message)
{
    if (!g_VariableNamesLoaded)
        return false;
    Code_ReportFatalError(message, true, false);
    return true;
}

void Error_Report(const char* text, bool fatal)
{
    text = OrEmpty(text);
    if (Error_IsAborting())
        return;
    fatal = fatal || g_ErrorsFatal;
    if (!Headless() && !DialogsOff()) {
        const bool abort = ErrorDialog_Show(text, !fatal);
        if (!fatal && abort)
            fatal = true;
    }
    g_VmHooks.clearInput();
    Error_SetLastText(text);
    if (!Error_IsCatching())
        RunnerConsole->Output("ERROR!!! :: %s\n", text);
    Error_SetHappened(true);
    if (fatal) {
        Error_SetAborting();
        g_VmHooks.endGameNow();
    }
}

std::string ErrorDialog_FormatText(const char* text)
{
    text = OrEmpty(text);
    const size_t limit = 2 * std::strlen(text) + 256;
    std::string shown = "\r\n___________________________________________\r\n";
    std::string line;
    for (const char* at = text; *at != '\0'; ++at) {
        const char c = *at;
        if (c == '\t') {
            line += "       ";
        } else if (c == '\r' || c == '\n') {
            shown += line;
            shown += "\r\n";
            line.clear();
            if (at[1] == '\r' || at[1] == '\n')
                ++at;
        } else {
            line += c;
        }
    }
    shown += line;
    if (shown.size() > limit - 1)
        shown.resize(limit - 1);
    return shown;
}

bool ErrorDialog_Show(const char* text, bool ignoreOffered)
{
    const std::string shown = ErrorDialog_FormatText(text);
    ErrorDialogRecord record{shown.c_str(), ignoreOffered};
    // No remote debugger is ever connected in this build: the dialog runs.
    return ErrorDialog_Run(&record);
}

void ErrorDialog_SetHook(ErrorDialogHook hook) { g_DialogHook = hook; }

bool ErrorDialog_Run(ErrorDialogRecord* record)
{
    if (g_BreakOnError)
        std::raise(SIGTRAP);
    if (g_DialogHook != nullptr)
        return g_DialogHook(*record);
    if (g_VmHooks.showErrorDialog != nullptr)
        return g_VmHooks.showErrorDialog(*record);
    // No window system (a headless run or the test driver): the text goes to
    // standard error and nobody waits for a choice.
    std::fprintf(stderr, "Code Error: %s\n", OrEmpty(record->text));
    return !record->ignoreOffered;
}

const char* Key_GetName(int32_t key)
{
    static char name[64];
    struct Named {
        int32_t key;
        const char* text;
    };
    static constexpr Named kNamed[] = {
        {0, "<no key>"},     {1, "<any key>"},   {8, "<Backspace>"},   {9, "<Tab>"},      {13, "<Enter>"},
        {16, "<Shift>"},     {17, "<Ctrl>"},     {18, "<Alt>"},        {27, "<Escape>"},  {32, "<Space>"},
        {33, "<Page Up>"},   {34, "<Page Down>"}, {35, "<End>"},       {36, "<Home>"},    {37, "<Left>"},
        {38, "<Up>"},        {39, "<Right>"},    {40, "<Down>"},       {45, "<Insert>"},  {46, "<Delete>"},
        {106, "Keypad *"},   {107, "Keypad +"},  {109, "Keypad -"},    {110, "Keypad ."}, {111, "Keypad /"},
    };
    for (const Named& entry : kNamed)
        if (entry.key == key) {
            std::snprintf(name, sizeof name, "%s", entry.text);
            return name;
        }
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90))
        std::snprintf(name, sizeof name, "%c-key", static_cast<char>(key));
    else if (key >= 96 && key <= 105)
        std::snprintf(name, sizeof name, "Keypad-%d", key - 96);
    else if (key >= 112 && key <= 123)
        std::snprintf(name, sizeof name, "F%d", key - 111);
    else
        std::snprintf(name, sizeof name, "%s", "<unknown>");
    return name;
}

const char* MouseEvent_GetName(int32_t number)
{
    static const char* const kJoystickButtons[2][8] = {
        {"Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3", "Joystick 1 Button 4",
         "Joystick 1 Button 5", "Joystick 1 Button 6", "Joystick 1 Button 7", "Joystick 1 Button 8"},
        {"Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3", "Joystick 2 Button 4",
         "Joystick 2 Button 5", "Joystick 2 Button 6", "Joystick 2 Button 7", "Joystick 2 Button 8"}};
    static const char* const kBasic[] = {"Left Button",     "Right Button",   "Middle Button", "No Button",
                                         "Left Pressed",    "Right Pressed",  "Middle Pressed", "Left Released",
                                         "Right Released",  "Middle Released", "Mouse Enter",  "Mouse Leave"};
    static const char* const kJoystick1[] = {"Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up", "Joystick 1 Down"};
    static const char* const kJoystick2[] = {"Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up", "Joystick 2 Down"};
    static const char* const kGlobal[] = {"Glob Left Button",    "Glob Right Button",   "Glob Middle Button",
                                          "Glob Left Pressed",   "Glob Right Pressed",  "Glob Middle Pressed",
                                          "Glob Left Released",  "Glob Right Released", "Glob Middle Released"};
    if (number >= 0 && number <= 11)
        return kBasic[number];
    if (number >= 16 && number <= 19)
        return kJoystick1[number - 16];
    if (number >= 21 && number <= 28)
        return kJoystickButtons[0][number - 21];
    if (number >= 31 && number <= 34)
        return kJoystick2[number - 31];
    if (number >= 36 && number <= 43)
        return kJoystickButtons[1][number - 36];
    if (number >= 50 && number <= 58)
        return kGlobal[number - 50];
    if (number == 60)
        return "Mouse Wheel Up";
    if (number == 61)
        return "Mouse Wheel Down";
    return "<unknown>";
}

const char* OtherEvent_GetName(int32_t number)
{
    static const char* const kBasic[] = {"Outside Room", "Intersect Boundary", "Game Start",    "Game End",
                                         "Room Start",   "Room End",           "No More Lives", "Animation End",
                                         "End Of Path",  "No More Health"};
    static const char* const kUser[] = {"User Defined 0",  "User Defined 1",  "User Defined 2",  "User Defined 3",
                                        "User Defined 4",  "User Defined 5",  "User Defined 6",  "User Defined 7",
                                        "User Defined 8",  "User Defined 9",  "User Defined 10", "User Defined 11",
                                        "User Defined 12", "User Defined 13", "User Defined 14", "User Defined 15"};
    static const char* const kOutsideView[] = {"Outside View 0", "Outside View 1", "Outside View 2", "Outside View 3",
                                               "Outside View 4", "Outside View 5", "Outside View 6", "Outside View 7"};
    static const char* const kBoundaryView[] = {"Boundary View 0", "Boundary View 1", "Boundary View 2",
                                                "Boundary View 3", "Boundary View 4", "Boundary View 5",
                                                "Boundary View 6", "Boundary View 7"};
    if (number >= 0 && number <= 9)
        return kBasic[number];
    if (number >= 10 && number <= 25)
        return kUser[number - 10];
    if (number == 30)
        return "Close Button";
    if (number >= 40 && number <= 47)
        return kOutsideView[number - 40];
    if (number >= 50 && number <= 57)
        return kBoundaryView[number - 50];
    if (number == 58)
        return "Animation Update";
    return "<unknown>";
}

const char* AsyncEvent_GetName(int32_t number)
{
    struct Named {
        int32_t number;
        const char* text;
    };
    static constexpr Named kNamed[] = {
        {60, "Image Loaded"}, {61, "Sound Loaded"}, {62, "HTTP"},          {63, "Dialog"},
        {66, "IAP"},          {67, "Cloud"},        {68, "Networking"},    {69, "Steam"},
        {70, "Social"},       {71, "Push"},         {72, "Save-Load"},     {73, "Audio Recording"},
        {74, "Audio Playback"}, {75, "System Event"}, {80, "Audio Playback Ended"},
    };
    for (const Named& entry : kNamed)
        if (entry.number == number)
            return entry.text;
    return "<unknown>";
}

const char* Event_GetDescription(int32_t type, int32_t number)
{
    static char text[512];
    switch (type) {
    case 0: std::snprintf(text, sizeof text, "Create Event"); break;
    case 1: std::snprintf(text, sizeof text, "Destroy Event"); break;
    case 2: std::snprintf(text, sizeof text, "Alarm Event for alarm %d", number); break;
    case 3: std::snprintf(text, sizeof text, " Step Event%d", number); break;
    case 4: std::snprintf(text, sizeof text, " Step Event%s", OrEmpty(ObjectName(number))); break;
    case 5: {
        const std::string key = Key_GetName(number);
        std::snprintf(text, sizeof text, "Keyboard Event for %s Key", key.c_str());
        break;
    }
    case 6: std::snprintf(text, sizeof text, "Mouse Event for %s", MouseEvent_GetName(number)); break;
    case 7:
        if (number > 59)
            std::snprintf(text, sizeof text, "Async Event: %s", AsyncEvent_GetName(number));
        else
            std::snprintf(text, sizeof text, "Other Event: %s", OtherEvent_GetName(number));
        break;
    case 8: std::snprintf(text, sizeof text, "Draw Event"); break;
    case 9: {
        const std::string key = Key_GetName(number);
        std::snprintf(text, sizeof text, "Key Press Event for %s Key", key.c_str());
        break;
    }
    case 10: {
        const std::string key = Key_GetName(number);
        std::snprintf(text, sizeof text, "Key Release Event for %s Key", key.c_str());
        break;
    }
    case 14: std::snprintf(text, sizeof text, "PreCreate Event"); break;
    default: std::snprintf(text, sizeof text, "<Unknown Event>"); break;
    }
    return text;
}
