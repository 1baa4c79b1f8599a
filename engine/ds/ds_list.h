// CDS_List: the growable value array behind ds_list handles and the engine's
// own query result lists. Stores follow the proxy store pattern; searches and
// sorts compare with RValue_Compare under g_DsPrecision; clearing destroys
// the maps and lists that marked slots name.
// Invariant: slots 0 to count - 1 hold live values (each with its own
// reference); slots from count to the capacity hold no reference (the real
// 0 or undefined). A slot's kind word is kept whole, markers included.
// May call: the proxy and nested destruction (ds_proxy.h), the value
// comparison, the random generator, the memory manager, the error report.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

// The most slots a list can have: its count is an int32.
constexpr int64_t kDsListMaxCapacity = INT32_MAX;

class DS_GCProxy;

class CDS_List {
public:
    CDS_List() = default;
    ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value);
    // Nothing unless 0 <= index <= count.
    void Insert(int32_t index, const RValue* value);
    // Grows the list to index + 1 when needed; a negative index is a
    // runtime error. previous (optional) receives a copy of the old value.
    void Set(int32_t index, const RValue* value, RValue* previous = nullptr);
    // An index outside the list is a runtime error and changes nothing.
    void Replace(int32_t index, const RValue* value);
    void Delete(int32_t index);
    int32_t FindIndex(const RValue* value) const;
    RValue* GetItem(int32_t index) const;
    int32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Destroys nested containers named by marked slots, then releases every
    // value; storage and capacity stay, the proxy is released.
    void Clear();
    // Null clears.
    void Copy(const CDS_List* source);
    void Sort(bool ascending);
    void Shuffle();

    // The text form (written with the container text format); ReadText is
    // false, leaving the container unchanged, when the text is refused.
    void WriteText(RValue* result) const;
    bool ReadText(const char* text, bool legacy);

    // The proxy's marking: slots 0 to count - 1.
    void QueueMarks() const;

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
    uint32_t m_visitStamp = 0;
    DS_GCProxy* m_proxy = nullptr;

private:
    // False (storage unchanged) when the memory manager refused the size.
    bool Reserve(int64_t capacity);
    void StoreAt(int32_t index, const RValue* value);
};
