// CDS_Priority: the value and priority arrays behind ds_priority handles.
// Entry i of the priority array is the priority of value i; the arrays are
// unordered, and the maximum or minimum is found by a scan (lowest index
// wins among equal priorities). Stores follow the proxy store pattern.
// Invariant: entries 0 to count - 1 of both arrays hold live values; every
// entry past count holds no reference.
// May call: the proxy (ds_proxy.h), the value comparison, the memory manager.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class DS_GCProxy;

class CDS_Priority {
public:
    CDS_Priority() = default;
    ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    // The first equal value gets the new priority; nothing when none is.
    void ChangePriority(const RValue* value, const RValue* priority);
    RValue* FindPriority(const RValue* value) const;
    void DeleteValue(const RValue* value);
    RValue* FindMax() const;
    RValue* FindMin() const;
    // result: a copy of the removed value, or the real 0 when empty.
    void DeleteMax(RValue* result);
    void DeleteMin(RValue* result);
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Clear();
    // Null clears.
    void Copy(const CDS_Priority* source);

    // The text form (written with the container text format); ReadText is
    // false, leaving the container unchanged, when the text is refused.
    void WriteText(RValue* result) const;
    bool ReadText(const char* text, bool legacy);

    // Values 0 to count - 1, then priorities 0 to count - 1.
    void QueueMarks() const;

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;
    DS_GCProxy* m_proxy = nullptr;

private:
    int32_t IndexOf(const RValue* value) const;
    // sign 1: greatest priority; -1: least. -1 when empty.
    int32_t SelectIndex(int32_t sign) const;
    void RemoveAt(int32_t index);
    void DeleteSelected(int32_t sign, RValue* result);
};
