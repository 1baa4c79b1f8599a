// CompiledFrame: the entry/exit guard of every compiled script, event and
// room creation code. Construction saves the array owner and makes self the
// running owner, and links the function's call-stack record (line 0);
// Line(n) names the statement being run; destruction - on a normal return
// or while an exception passes through - releases the frame's locals and
// temporaries, unlinks the record and restores the array owner, in that order
// (a released array takes the running self as owner when it has none, so the
// releases must happen before the owner is restored).
//
//   RValue* vsl_Script_add_money(CInstance* self, CInstance* other, RValue* result,
//                                int argc, RValue** argv) {
//       CompiledFrame frame("vsl_Script_add_money", self, result);
//       RValue& total = frame.Local();   // unset, released on every way out
//       frame.Line(3);
//       ...
//   }
//
// Locals live in the frame, so a local must be bound by reference
// (`RValue& total = frame.Local()`): a copy would escape the release.
// Invariant: after the guard is gone, g_ScriptStackHead and g_ArrayOwnerSelf
// are what they were before it was made.
// May call: the value routines, the script stack, the memory manager.
#pragma once

#include <cstdint>

#include "engine/runtime/array_owner.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_stack.h"

class CompiledFrame {
public:
    CompiledFrame(const char* name, KZObjectBase* self) : m_ownerScope(self)
    {
        ScriptStack_Push(&m_entry, name, 0);
    }
    // Script-shaped code: the result starts undefined.
    CompiledFrame(const char* name, KZObjectBase* self, RValue* result) : CompiledFrame(name, self)
    {
        if (result != nullptr) {
            result->i64 = 0;
            result->kind = VALUE_UNDEFINED;
        }
    }
    ~CompiledFrame()
    {
        if (m_overflow != nullptr)
            ReleaseOverflow();
        for (int32_t i = m_inlineUsed; i-- > 0;)
            RValue_Release(&m_inline[i]);
        ScriptStack_Pop(&m_entry);
        // m_ownerScope restores the owner after the locals are released.
    }
    CompiledFrame(const CompiledFrame&) = delete;
    CompiledFrame& operator=(const CompiledFrame&) = delete;

    void Line(int32_t line) { m_entry.line = line; }

    // A new unset value owned by the frame; its address stays fixed until the
    // frame ends.
    RValue& Local()
    {
        RValue* value = m_inlineUsed < kInlineLocals ? &m_inline[m_inlineUsed++] : NextOverflowLocal();
        value->i64 = 0;
        value->flags = 0;
        value->kind = VALUE_UNSET;
        return *value;
    }

private:
    static constexpr int32_t kInlineLocals = 8;
    struct OverflowBlock;

    RValue* NextOverflowLocal();
    void ReleaseOverflow();

    ScriptStackEntry m_entry;
    ArrayOwnerScope m_ownerScope;
    int32_t m_inlineUsed = 0;
    OverflowBlock* m_overflow = nullptr;
    RValue m_inline[kInlineLocals];
};
