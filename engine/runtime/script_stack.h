// The call-stack record chain of the running compiled functions. Every
// compiled function links a ScriptStackEntry on entry and unlinks it on every
// way out; error reports and the crash handler walk the chain from
// g_ScriptStackHead, innermost first. The chain lives in the callers' frames,
// so walking it allocates nothing.
#pragma once

#include <cstdint>

struct ScriptStackEntry {
    ScriptStackEntry* previous;
    const char* name;
    int32_t line;
};

extern ScriptStackEntry* g_ScriptStackHead;

inline ScriptStackEntry* ScriptStack_Push(ScriptStackEntry* entry, const char* name, int32_t line)
{
    entry->previous = g_ScriptStackHead;
    entry->name = name;
    entry->line = line;
    g_ScriptStackHead = entry;
    return entry;
}

inline void ScriptStack_Pop(ScriptStackEntry* entry) { g_ScriptStackHead = entry->previous; }
