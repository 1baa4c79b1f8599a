// The miscellaneous family's own members (the window and device handles,
// the clipboard among them) and the least forms of the members whose owners
// are not built yet (GIF, debug_event, native libraries, extension
// packages).
#include "engine/corelib/misc_builtins.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/corelib/misc_family.h"
#include "engine/corelib/misc_support.h"
#include "engine/corelib/text_format.h"
#include "engine/platform/run_options.h"
#include "engine/platform/frame_clock.h"
#include "engine/platform/host_state.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/gc_stats.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_text.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/debug_callstack.h"
#include "engine/runtime/runtime_error.h"
#include "os/os_clipboard.h"
#include "os/os_gl.h"
#include "os/os_window.h"

uint32_t g_DebugOpenMask = 0;
uint32_t g_DebugCollapsedMask = 0;
float g_DebugOverlayScale = 1.0f;
float g_DebugOverlayAlpha = 0.8f;

namespace {

void SetUndefined(RValue* value)
{
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

void SetPointer(RValue* value, void* pointer)
{
    value->ptr = pointer;
    value->flags = 0;
    value->kind = VALUE_PTR;
}

bool IsGiven(int32_t argc, const RValue* args, int32_t n)
{
    return argc > n && RValue_GetKind(&args[n]) != VALUE_UNDEFINED;
}

// The printed texts of a list of values (strings as they are).
class ValueTexts {
public:
    void Add(const RValue* value)
    {
        if (RValue_GetKind(value) == VALUE_STRING) {
            m_texts.emplace_back(RValue_StringTextOrEmpty(value));
        } else {
            PrintBuffer printed(256);
            printed.Append(value);
            m_texts.emplace_back(printed.Text());
        }
    }
    std::vector<const char*> Pointers() const
    {
        std::vector<const char*> pointers;
        pointers.reserve(m_texts.size());
        for (const std::string& text : m_texts)
            pointers.push_back(text.c_str());
        return pointers;
    }

private:
    std::vector<std::string> m_texts;
};

void OutputFormatted(const char* format, const ValueTexts& texts)
{
    const std::vector<const char*> pointers = texts.Pointers();
    TextBuilder built = String_FormatPlaceholders(format, pointers);
    RValue text;
    text.flags = 0;
    RValue_InitUnset(&text);
    built.MoveInto(&text);
    DebugMessage_Output(&text);
    RValue_Release(&text);
}

void F_ShowDebugMessageExt(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || RValue_GetKind(&args[0]) != VALUE_STRING) {
        ReportRuntimeError("string_build_ext :: argument 0 is not a string");
        return;
    }
    if (argc < 2 || RValue_GetKind(&args[1]) != VALUE_ARRAY) {
        ReportRuntimeError("string_build_ext :: argument 1 is not an array");
        return;
    }
    ValueTexts texts;
    if (const ArrayRecord* record = args[1].arr; record != nullptr && record->items != nullptr) {
        for (int32_t i = 0; i < record->length; ++i)
            texts.Add(&record->items[i]);
    }
    OutputFormatted(RValue_StringTextOrEmpty(&args[0]), texts);
}

// --- developer overlay switches -------------------------------------------

void F_ShowDebugOverlay(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1)
        return;
    constexpr uint32_t kShowBits = kDebugOverlayShown | kDebugWindowFrameTime;
    if (KZGB(args, 0)) {
        g_DebugOpenMask |= kShowBits;
        g_DebugCollapsedMask |= kShowBits;
    } else {
        g_DebugOpenMask &= ~kDebugOverlayShown;
    }
    if (IsGiven(argc, args, 1)) {
        if (KZGB(args, 1))
            g_DebugCollapsedMask |= kShowBits;
        else
            g_DebugCollapsedMask &= ~kDebugWindowFrameTime;
    }
    if (IsGiven(argc, args, 2))
        g_DebugOverlayScale = std::clamp(KZGF(args, 2), 0.5f, 4.0f);
    if (IsGiven(argc, args, 3))
        g_DebugOverlayAlpha = std::clamp(KZGF(args, 3), 0.0f, 1.0f);
}

void F_IsDebugOverlayOpen(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitBool(result, (g_DebugOpenMask & kDebugOverlayShown) != 0);
}

void F_ShowDebugLog(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1)
        return;
    constexpr uint32_t kLogBits = kDebugOverlayShown | kDebugWindowLog;
    if (KZGB(args, 0))
        g_DebugOpenMask |= kLogBits;
    else
        g_DebugOpenMask &= ~kLogBits;
}

// --- least forms of members owned elsewhere -------------------------------

// No remote debugger or profiler listens for debug events yet.
void F_DebugEvent(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}

// No GIF encoder yet: every call fails as a writer that could not start.
void F_GifFails(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, -1.0); }

// The main window's SDL_Window.
void F_WindowHandle(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    OS_Window* window = Host_MainWindow();
    SetPointer(result, window != nullptr ? static_cast<void*>(OS_Window_Handle(window)) : nullptr);
}

// The renderer's GL context (the device of this platform).
void F_WindowDevice(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetPointer(result, OS_GL_CurrentNativeContext());
}

void F_ClipboardHasText(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(result, OS_HasClipboardText() ? 1.0 : 0.0);
}

// An empty text empties the clipboard; a value that is not a string
// changes nothing.
void F_ClipboardSetText(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || (args[0].kind & kRValueKindMask) != VALUE_STRING) {
        RValue_InitReal(result, 0.0);
        return;
    }
    OS_SetClipboardText(KZGS(args, 0));
}

void F_ClipboardGetText(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitStringCopy(result, OS_GetClipboardText().c_str());
}

// --- collector controls ---------------------------------------------------

void F_GcCollect(RValue*, CInstance*, CInstance*, int32_t, RValue*) { GC_RequestCollection(); }

void F_GcEnable(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc >= 1)
        g_GCEnabled = KZGB(args, 0);
}

void F_GcIsEnabled(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(result, g_GCEnabled ? 1.0 : 0.0);
}

void F_GcGetStats(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    GCStatsReport report{};
    GC_GetStats(&report);
    JS_NewObject(result);
    KZObjectBase* stats = result->obj;
    KZObjectBase_AddReal(stats, "objects_touched", report.objectsTouched, 0);
    KZObjectBase_AddReal(stats, "objects_collected", report.objectsCollected, 0);
    KZObjectBase_AddReal(stats, "traversal_time", static_cast<double>(report.traversalTime), 0);
    KZObjectBase_AddReal(stats, "collection_time", report.collectionTime, 0);
    KZObjectBase_AddReal(stats, "gc_frame", report.gcFrame, 0);
    KZObjectBase_AddReal(stats, "generation_collected", report.generationCollected, 0);
    KZObjectBase_AddReal(stats, "num_generations", report.numGenerations, 0);
    RValue counts;
    counts.flags = 0;
    counts.arr = ArrayRecord_Create();
    counts.kind = counts.arr != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    for (int32_t g = std::size(report.objectsInGeneration) - 1; g >= 0 && counts.arr != nullptr; --g) {
        RValue count;
        count.flags = 0;
        RValue_InitReal(&count, report.objectsInGeneration[g]);
        ArrayRecord_SetGrow(&counts, &count, stats, g);
    }
    KZObjectBase_AddValue(stats, "num_objects_in_generation", &counts, 0);
    RValue_Release(&counts);
}

void F_GcTargetFrameTime(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc >= 1)
        GC_SetTargetFrameTime(std::max<int64_t>(Arg_GetInt64(args, 0), 0));
}

void F_GcGetTargetFrameTime(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitInt64(result, GC_GetTargetFrameTime());
}

// --- extension packages ---------------------------------------------------
// No extension package is loaded in this build, so every name is unknown:
// the queries answer 0 or undefined after their argument checks.

bool ExtensionArgs(int32_t argc, int32_t wanted, const char* name)
{
    if (argc == wanted)
        return true;
    ReportRuntimeError("%s() - requires %s argument%s to be passed in", name, wanted == 1 ? "one" : "two",
                       wanted == 1 ? "" : "s");
    return false;
}

void F_ExtensionExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    if (ExtensionArgs(argc, 1, "extension_exists"))
        RValue_InitReal(result, 0.0);
}

void F_ExtensionGetVersion(RValue*, CInstance*, CInstance*, int32_t argc, RValue*)
{
    ExtensionArgs(argc, 1, "extension_get_version");
}

void F_ExtensionGetOptions(RValue*, CInstance*, CInstance*, int32_t argc, RValue*)
{
    ExtensionArgs(argc, 1, "extension_get_options");
}

void F_ExtensionGetOptionCount(RValue*, CInstance*, CInstance*, int32_t argc, RValue*)
{
    ExtensionArgs(argc, 1, "extension_get_option_count");
}

void F_ExtensionGetOptionNames(RValue*, CInstance*, CInstance*, int32_t argc, RValue*)
{
    ExtensionArgs(argc, 1, "extension_get_option_names");
}

void F_ExtensionGetOptionValue(RValue*, CInstance*, CInstance*, int32_t argc, RValue*)
{
    ExtensionArgs(argc, 2, "extension_get_option_value");
}

// --- native-library calls -------------------------------------------------
// No native library can be loaded on this platform: definitions pass their
// argument checks and then fail as a library that could not be bound.

void CheckWallpaper(const char* name)
{
    if (g_Options.wallpaper)
        ReportRuntimeError("Error :: %s invalid in a Live Wallpaper\n", name);
}

void F_ExternalDefine(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    CheckWallpaper("external_define");
    RValue_InitReal(result, -1.0);
    if (argc <= 4 || argc != KZGI32(args, 4) + 5) {
        ReportRuntimeError("Wrong number of arguments to external_define()");
        return;
    }
    const int32_t declared = argc - 5;
    if (declared > 16) {
        ReportRuntimeError("DLL functions can have at most 16 arguments");
        return;
    }
    if (declared > 4) {
        for (int32_t i = 0; i < declared; ++i) {
            if (KZGI32(args, 5 + i) != 0) {
                ReportRuntimeError("DLL functions with more than 4 arguments cannot have string arguments");
                return;
            }
        }
    }
    ReportRuntimeError("Error defining an external function.");
}

void F_ExternalCall(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    CheckWallpaper("external_call");
    // No function can have been defined, so every id is an invalid one.
    RValue_InitReal(result, -1.0);
}

void F_ExternalFree(RValue*, CInstance*, CInstance*, int32_t, RValue*) { CheckWallpaper("external_free"); }

constexpr BuiltinBinding kBindings[] = {
    {"external_define", F_ExternalDefine},
    {"external_call", F_ExternalCall},
    {"external_free", F_ExternalFree},
    {"window_handle", F_WindowHandle},
    {"window_device", F_WindowDevice},
    {"show_debug_message", F_ShowDebugMessage},
    {"show_debug_message_ext", F_ShowDebugMessageExt},
    {"show_debug_overlay", F_ShowDebugOverlay},
    {"is_debug_overlay_open", F_IsDebugOverlayOpen},
    {"show_debug_log", F_ShowDebugLog},
    {"debug_event", F_DebugEvent},
    {"debug_get_callstack", F_DebugGetCallstack},
    {"gif_add_surface", F_GifFails},
    {"gif_save", F_GifFails},
    {"gif_save_buffer", F_GifFails},
    {"gif_open", F_GifFails},
    {"gc_collect", F_GcCollect},
    {"gc_enable", F_GcEnable},
    {"gc_is_enabled", F_GcIsEnabled},
    {"gc_get_stats", F_GcGetStats},
    {"gc_target_frame_time", F_GcTargetFrameTime},
    {"gc_get_target_frame_time", F_GcGetTargetFrameTime},
    {"clipboard_has_text", F_ClipboardHasText},
    {"clipboard_set_text", F_ClipboardSetText},
    {"clipboard_get_text", F_ClipboardGetText},
    {"game_set_speed", F_GameSetSpeed},
    {"game_get_speed", F_GameGetSpeed},
    {"extension_exists", F_ExtensionExists},
    {"extension_get_version", F_ExtensionGetVersion},
    {"extension_get_options", F_ExtensionGetOptions},
    {"extension_get_option_count", F_ExtensionGetOptionCount},
    {"extension_get_option_names", F_ExtensionGetOptionNames},
    {"extension_get_option_value", F_ExtensionGetOptionValue},
};

} // namespace

void F_ShowDebugMessage(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1)
        return;
    if (argc == 1 || RValue_GetKind(&args[0]) != VALUE_STRING) {
        DebugMessage_Output(&args[0]);
        return;
    }
    ValueTexts texts;
    for (int32_t i = 1; i < argc; ++i)
        texts.Add(&args[i]);
    OutputFormatted(RValue_StringTextOrEmpty(&args[0]), texts);
}

void F_GameSetSpeed(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2)
        return;
    const double value = KZGR(args, 0);
    if (value < 0.0) {
        ReportRuntimeError("game_set_speed() - game time can't run backwards");
        return;
    }
    if (value == 0.0) {
        GameClock.SetFixedFPS(0.0);
        return;
    }
    const int32_t type = KZGI32(args, 1);
    if (type == 0)
        GameClock.SetFixedFPS(value);
    else if (type == 1)
        GameClock.SetFixedFPS(1000000.0 / value);
}

void F_GameGetSpeed(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!GameClock.HasFixedRate()) {
        RValue_InitReal(result, 0.0);
        return;
    }
    const double rate = GameClock.GetFPS();
    const int32_t type = argc >= 1 ? KZGI32(args, 0) : 0;
    RValue_InitReal(result, type == 0 ? rate : 1000000.0 / rate);
}

void Extension_OptionValueByName(RValue* result, const char*, const char*)
{
    // No extension package is loaded, so no option has a value.
    SetUndefined(result);
}

BuiltinBindings MiscBuiltins_Bindings() { return kBindings; }
