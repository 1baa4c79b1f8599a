// The miscellaneous family's own members: debug output and the developer
// overlay switches, the collector's controls, the game speed, extension
// queries, native-library calls, the window and device handles, the
// clipboard, and the least forms of the GIF and debug-event members until
// their owners exist.
// Invariant: the overlay switches only change the two masks and two floats
// below (the overlay reads them each frame); scale stays in [0.5, 4] and
// alpha in [0, 1].
// May call: the debug message output, the text routines, the collector, the
// frame clock, the call-stack built-in, the command-line options, the
// consoles, the argument getters, the run-time error report.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// The developer overlay's switches. Bit 30: the overlay is shown; window
// bits: 0x2 frame time, 0x4 log, 0x10 audio, 0x100 script views, 0x200
// memory, 0x400 textures. The collapsed mask has the same bits (set: that
// window is collapsed).
constexpr uint32_t kDebugOverlayShown = 0x40000000u;
constexpr uint32_t kDebugWindowFrameTime = 0x2u;
constexpr uint32_t kDebugWindowLog = 0x4u;
extern uint32_t g_DebugOpenMask;
extern uint32_t g_DebugCollapsedMask;
extern float g_DebugOverlayScale;  // 1.0 at start
extern float g_DebugOverlayAlpha;  // 0.8 at start

// extension_get_option_value for native extensions' callbacks: result
// (initialised by the caller) becomes the option's value, or undefined when
// no package or option has the names.
void Extension_OptionValueByName(RValue* result, const char* extension, const char* option);

void F_ShowDebugMessage(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameSetSpeed(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameGetSpeed(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
