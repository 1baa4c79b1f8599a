// CDS_Stack and CDS_Queue: the value stores behind ds_stack and ds_queue
// handles. Stores follow the proxy store pattern; markers in kind words are
// carried but mean nothing here.
// Invariant: only the live range (a stack's slots 0 to count - 1, a queue's
// head to tail - 1) holds references; every other slot holds the real 0 or
// undefined. Pop and Dequeue move the removed value into the container's
// hand-over slot and return it: the caller takes it at once, reference and
// all (a plain bitwise copy), before the next operation on the container.
// May call: the proxy (ds_proxy.h), the memory manager.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class DS_GCProxy;

class CDS_Stack {
public:
    CDS_Stack();
    ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // Null when empty; otherwise the former top, handed over to the caller.
    RValue* Pop();
    RValue* Top() const;
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Clear();
    // Null clears.
    void Copy(const CDS_Stack* source);

    // The text form (written with the container text format); ReadText is
    // false, leaving the container unchanged, when the text is refused.
    void WriteText(RValue* result) const;
    bool ReadText(const char* text, bool legacy);

    void QueueMarks() const;

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
    DS_GCProxy* m_proxy = nullptr;

private:
    RValue m_handOver;
};

class CDS_Queue {
public:
    CDS_Queue();
    ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // Null when empty; otherwise the former head, handed over to the caller.
    RValue* Dequeue();
    RValue* Head() const;
    // The last value enqueued.
    RValue* Tail() const;
    int32_t Size() const { return m_tail - m_head; }
    bool IsEmpty() const { return m_head == m_tail; }
    // Storage stays allocated (the next enqueue resizes it); capacity 0.
    void Clear();
    // Null clears.
    void Copy(const CDS_Queue* source);

    // The text form (written with the container text format); ReadText is
    // false, leaving the container unchanged, when the text is refused.
    void WriteText(RValue* result) const;
    bool ReadText(const char* text, bool legacy);

    // Slots head to tail - 1 only: dequeued values are not the queue's.
    void QueueMarks() const;

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
    DS_GCProxy* m_proxy = nullptr;

private:
    RValue m_handOver;
};
