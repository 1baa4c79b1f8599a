// The descriptor of the compiled game that the executable hands to the
// runner: the table of compiled functions bound by code index and the
// variable and function references that the compiled code uses. The engine
// reaches the game only through it.
#pragma once

#include <cstdint>

struct ScriptStackEntry;
class CInstance;

using CompiledFunction = void (*)(CInstance* self, CInstance* other);

struct CompiledNameRef {
    const char* name;
    int32_t id;  // -1 until bound
};

// One entry per code index. The name tells the shape: "vsl_Script..." and
// "vsl_GlobalScript..." entries are scripts, fn(self, other, result, argc,
// argv), stored through CompiledEntry_FromScript (engine/vm/code.h); every
// other entry (object events, timeline moments, room creation code) is
// called as fn(self, other).
struct CompiledCodeEntry {
    const char* name;
    CompiledFunction function;
    CompiledNameRef* functionRef;
};

struct CompiledGameInfo {
    const uint8_t* embeddedData = nullptr;
    uint32_t embeddedSize = 0;
    int32_t globalCount = 0;
    int32_t instanceCount = 0;
    int32_t codeCount = 0;
    CompiledNameRef** variableRefs = nullptr;  // null-terminated
    CompiledNameRef** functionRefs = nullptr;  // null-terminated
    const CompiledCodeEntry* codeTable = nullptr;
    ScriptStackEntry** callStackHead = nullptr;
};

// The descriptor the runner runs with (set by Runner_Main).
extern const CompiledGameInfo* g_CompiledGame;
