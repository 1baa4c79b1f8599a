// Code objects and the code executor. Every piece of runnable game code (a
// script, an object event, a timeline moment, a room's creation code, the
// game-end code) is a CCode held in the code table by position. In this
// build a code object runs its compiled function, bound by code index
// through the compiled game's table; kind-3 code objects yield a constant.
// Code_Run is the single executor for events, scripts and creation code.
// Invariant: every code object with a non-negative code index is on the list
// of all code objects from construction to destruction (unless unlisted);
// a compiled entry is taken only from inside the compiled table's bounds.
// May call: the compiled game's table, the value routines, the run-time
// error flag, the static objects of the entry points.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/vm/compiled_game.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

class CInstance;
class KZObjectBase;

// One piece of bytecode (interpreter mode; the interpreter builds its
// instruction tables on demand).
class VMBuffer {
public:
    virtual ~VMBuffer();

    int32_t m_size = 0;
    int32_t m_numLocals = 0;
    int32_t m_argumentWord = 0;
    const uint8_t* m_pBuffer = nullptr;
    // Bytes that do not lie inside the loaded data file, freed with the buffer.
    std::unique_ptr<uint8_t[]> m_owned;
};

// Code kinds (m_kind): 1 and 2 runnable, 3 a constant value.
constexpr int32_t kCodeKindConstant = 3;
// Bit 31 of a code index marks a constructor function.
constexpr uint32_t kCodeIndexConstructorBit = 0x80000000u;

class CCode {
public:
    // kindNumber k makes kind k + 1. Bit 31 of the index marks a
    // constructor (kept in m_flags); -1 makes an unlisted, unbound object.
    CCode(int32_t codeIndex, int32_t kindNumber);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // The static object, made on first use (a "[[Method]]" struct, a root).
    KZObjectBase* GetStaticObject();
    bool IsScriptShaped() const { return m_shape == 1; }

    CCode* m_pNext = nullptr;
    int32_t m_kind = 0;
    uint8_t m_valid = 0;
    const char* m_text = "";
    RValue m_value;
    std::unique_ptr<VMBuffer> m_pVM;
    std::unique_ptr<VMBuffer> m_pVMDebugInfo;
    const char* m_textAgain = "";
    const char* m_name = nullptr;
    int32_t m_codeIndex = 0;
    const CompiledCodeEntry* m_compiledEntry = nullptr;
    uint8_t m_unlisted = 0;
    int32_t m_shape = 0;
    int32_t m_locals = 0;
    int32_t m_args = 0;
    uint32_t m_flags = 0;
    KZObjectBase* m_staticObject = nullptr;
};

// The compiled table's entry for a code index (bit 31 ignored), or null when
// the program carries no compiled game or the index lies outside its table.
const CompiledCodeEntry* Code_GetCompiledEntry(int32_t codeIndex);
// Whether a compiled function's name marks the script shape ("vsl_Script"
// or "vsl_GlobalScript" prefix).
bool Code_NameIsScriptShaped(const char* name);
// The same for the compiled table's entry of a code index (bit 31 ignored;
// false outside the table). Answers are kept per index for the table in use
// (dropped when the program's table or its count changes, and by Code_Free),
// so a load that asks once per code entry and once per object event reads
// each name once.
bool Code_IndexIsScriptShaped(int32_t codeIndex);
// Script-shaped entries carry the script's function in the table's single
// pointer type: the game stores it with CompiledEntry_FromScript and the
// engine takes it back with CompiledEntry_ScriptFunction (a round trip of
// function pointer casts, so the call goes through the script's own type).
inline CompiledFunction CompiledEntry_FromScript(CompiledScriptFunction script)
{
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void (*)()>(script));
}
inline CompiledScriptFunction CompiledEntry_ScriptFunction(const CompiledCodeEntry* entry)
{
    return reinterpret_cast<CompiledScriptFunction>(reinterpret_cast<void (*)()>(entry->function));
}

// The code table.
int32_t Code_Add(int32_t codeIndex, int32_t kindNumber);
// Makes room for `count` more entries at once, for a loader that knows how
// many code objects it is about to add (the table grows once, not in steps).
void Code_Reserve(int32_t count);
CCode* Code_GetByIndex(int32_t position);
int32_t Code_GetCount();
// The listed code object with this code index (newest first), or null.
CCode* Code_FindByCodeIndex(int32_t codeIndex);
int32_t Code_ListedCount();
// Links visited by unlinking since start-up (a statistic: destroying code
// objects newest first visits one link each).
int64_t Code_ListSteps();
// Game end: destroys every code object of the table.
void Code_Free();

// Runs the code on self and other (see code.cpp); answers true. A null
// result is allowed: a script's result then goes to a temporary.
bool Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t extra);
bool Code_RunAndReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t extra);
bool Code_RunForValue(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t extra);
