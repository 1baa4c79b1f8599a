// The text writers and readers of every container class. Each reader checks
// the whole record before it changes anything (header, counts against the
// bytes that remain, every value record), so that a refused text leaves the
// container as it was (maps excepted: they are cleared first, as scripts
// expect), and only then reads the values in with the store pattern.
#include <cstring>

#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_priority.h"
#include "engine/ds/ds_proxy.h"
#include "engine/ds/ds_stack_queue.h"
#include "engine/ds/ds_tables.h"
#include "engine/ds/ds_text_format.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/memory_manager.h"

namespace {

// The owner side of one read: an existing proxy is the owner for the whole
// read; a proxy made when the first array arrives becomes the owner then.
// One pop (when anything was pushed) ends the read.
template <typename C>
class TextReadStore {
public:
    TextReadStore(DS_GCProxy*& proxy, int32_t dsKind, C* container, ByteStream* stream, int32_t mode)
        : m_proxy(proxy), m_dsKind(dsKind), m_container(container), m_stream(stream), m_mode(mode)
    {
        if (m_proxy != nullptr) {
            GC_PushOwner(m_proxy);
            m_pushed = true;
        }
    }
    ~TextReadStore()
    {
        if (m_pushed)
            GC_PopOwners(1);
    }
    TextReadStore(const TextReadStore&) = delete;
    TextReadStore& operator=(const TextReadStore&) = delete;

    // slot holds no reference (the real 0 or undefined).
    void ReadInto(RValue* slot)
    {
        if (!m_pushed && DsText_NextIsCollectable(m_stream, m_mode)) {
            GC_PushOwner(DsProxy_Ensure(m_proxy, m_dsKind, m_container));
            m_pushed = true;
        }
        ReadValue(slot, m_stream, m_mode);
    }

private:
    DS_GCProxy*& m_proxy;
    int32_t m_dsKind;
    C* m_container;
    ByteStream* m_stream;
    int32_t m_mode;
    bool m_pushed = false;
};

// The header of text parsed into stream; the mode, or -1 when the text is
// not a record of this container.
int32_t BeginRead(ByteStream* stream, const char* text, int32_t base, bool legacy)
{
    stream->FromHex(text);
    return DsText_ModeForHeader(stream->ReadInt32(), base, legacy);
}

// Fresh zeroed storage of count slots (none for 0) in place of storage,
// which holds no reference.
RValue* NewStorage(RValue* storage, int32_t count)
{
    Mem_Free(storage);
    if (count <= 0)
        return nullptr;
    return static_cast<RValue*>(KAVO_ALLOC(static_cast<size_t>(count) * sizeof(RValue), true));
}

template <typename C>
void ReadValues(TextReadStore<C>& store, RValue* slots, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        store.ReadInto(&slots[i]);
}

} // namespace

// ---------------------------------------------------------------------------
// Stack

void CDS_Stack::WriteText(RValue* result) const
{
    ByteStream stream;
    stream.WriteInt32(kDsTextStack + kDsTextVersion);
    stream.WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&stream, &m_values[i]);
    DsText_SetResult(result, &stream);
}

bool CDS_Stack::ReadText(const char* text, bool legacy)
{
    ByteStream stream;
    const int32_t mode = BeginRead(&stream, text, kDsTextStack, legacy);
    if (mode < 0)
        return false;
    const int32_t count = stream.ReadInt32();
    if (!DsText_CountFits(&stream, count, 1) || !DsText_CheckValues(&stream, mode, count))
        return false;
    Clear();
    m_values = NewStorage(m_values, count);
    if (m_values == nullptr)
        return count == 0;
    m_capacity = count;
    TextReadStore<CDS_Stack> store(m_proxy, kDsKindStack, this, &stream, mode);
    ReadValues(store, m_values, count);
    m_count = count;
    return true;
}

// ---------------------------------------------------------------------------
// Queue

void CDS_Queue::WriteText(RValue* result) const
{
    ByteStream stream;
    stream.WriteInt32(kDsTextQueue + kDsTextVersion);
    stream.WriteInt32(m_tail);
    stream.WriteInt32(m_head);
    stream.WriteInt32(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i)
        WriteValue(&stream, &m_values[i]);
    DsText_SetResult(result, &stream);
}

bool CDS_Queue::ReadText(const char* text, bool legacy)
{
    ByteStream stream;
    const int32_t mode = BeginRead(&stream, text, kDsTextQueue, legacy);
    if (mode < 0)
        return false;
    const int32_t tail = stream.ReadInt32();
    const int32_t head = stream.ReadInt32();
    const int32_t count = stream.ReadInt32();
    // A head or tail outside the storage would send every later operation
    // outside it.
    if (head < 0 || head > tail || tail > count)
        return false;
    if (!DsText_CountFits(&stream, count, 1) || !DsText_CheckValues(&stream, mode, count))
        return false;
    Clear();
    m_values = NewStorage(m_values, count);
    if (m_values == nullptr)
        return count == 0;
    m_capacity = count;
    {
        TextReadStore<CDS_Queue> store(m_proxy, kDsKindQueue, this, &stream, mode);
        ReadValues(store, m_values, count);
    }
    // Slots outside head to tail must hold no reference (nothing marks or
    // releases them): what the text put there is dropped.
    for (int32_t i = 0; i < count; ++i) {
        if (i < head || i >= tail) {
            RValue_Release(&m_values[i]);
            DsValue_SetZero(&m_values[i]);
        }
    }
    m_head = head;
    m_tail = tail;
    return true;
}

// ---------------------------------------------------------------------------
// List

void CDS_List::WriteText(RValue* result) const
{
    ByteStream stream;
    stream.WriteInt32(kDsTextList + kDsTextVersion);
    stream.WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&stream, &m_values[i]);
    DsText_SetResult(result, &stream);
}

bool CDS_List::ReadText(const char* text, bool legacy)
{
    ByteStream stream;
    const int32_t mode = BeginRead(&stream, text, kDsTextList, legacy);
    if (mode < 0)
        return false;
    const int32_t count = stream.ReadInt32();
    if (!DsText_CountFits(&stream, count, 1) || !DsText_CheckValues(&stream, mode, count))
        return false;
    Clear();
    m_values = NewStorage(m_values, count);
    m_capacity = m_values != nullptr ? count : 0;
    if (m_values == nullptr)
        return count == 0;
    TextReadStore<CDS_List> store(m_proxy, kDsKindList, this, &stream, mode);
    ReadValues(store, m_values, count);
    m_count = count;
    return true;
}

// ---------------------------------------------------------------------------
// Priority queue

void CDS_Priority::WriteText(RValue* result) const
{
    ByteStream stream;
    stream.WriteInt32(kDsTextPriority + kDsTextVersion);
    stream.WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&stream, &m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&stream, &m_values[i]);
    DsText_SetResult(result, &stream);
}

bool CDS_Priority::ReadText(const char* text, bool legacy)
{
    ByteStream stream;
    const int32_t mode = BeginRead(&stream, text, kDsTextPriority, legacy);
    if (mode < 0)
        return false;
    const int32_t count = stream.ReadInt32();
    if (!DsText_CountFits(&stream, count, 2) || !DsText_CheckValues(&stream, mode, 2 * static_cast<int64_t>(count)))
        return false;
    Clear();
    m_priorities = NewStorage(m_priorities, count);
    m_values = NewStorage(m_values, count);
    if (m_priorities == nullptr || m_values == nullptr) {
        Clear();
        return count == 0;
    }
    m_priorityCapacity = count;
    m_valueCapacity = count;
    TextReadStore<CDS_Priority> store(m_proxy, kDsKindPriority, this, &stream, mode);
    ReadValues(store, m_priorities, count);
    ReadValues(store, m_values, count);
    m_count = count;
    return true;
}

// ---------------------------------------------------------------------------
// Map

void CDS_HashMap::WriteText(RValue* result) const
{
    ByteStream stream;
    stream.WriteInt32(kDsTextMap + kDsTextVersion);
    stream.WriteInt32(m_count);
    ForEachPair([&](const CDS_MapPair* pair) {
        WriteValue(&stream, &pair->key);
        WriteValue(&stream, &pair->value);
    });
    DsText_SetResult(result, &stream);
}

bool CDS_HashMap::ReadText(const char* text)
{
    Clear();
    if (text == nullptr || std::strlen(text) < 2)
        return false;
    if (text[1] == ':') {
        GCOwnerScope owner(m_proxy);
        DsText_ReadColonForm(
            text,
            [](void* context, const RValue* key, const RValue* value) {
                static_cast<CDS_HashMap*>(context)->AppendPair(KeyHash(key), key, value);
            },
            this);
        return true;
    }
    ByteStream stream;
    stream.FromHex(text);
    const int32_t mode = DsText_ModeForHeader(stream.ReadInt32(), kDsTextMap, false);
    if (mode < 0)
        return false;
    const int32_t count = stream.ReadInt32();
    if (!DsText_CountFits(&stream, count, 2) || !DsText_CheckValues(&stream, mode, 2 * static_cast<int64_t>(count)))
        return false;
    RValue key = {};
    RValue value = {};
    key.kind = VALUE_UNDEFINED;
    value.kind = VALUE_UNDEFINED;
    for (int32_t i = 0; i < count; ++i) {
        ReadValue(&key, &stream, mode);
        ReadValue(&value, &stream, mode);
        Add(&key, &value);
    }
    RValue_Release(&key);
    RValue_Release(&value);
    return true;
}

// ---------------------------------------------------------------------------
// Grid

void CDS_CellGrid::WriteText(RValue* result) const
{
    ByteStream stream;
    stream.WriteInt32(kDsTextGrid + kDsTextVersion);
    stream.WriteInt32(m_width);
    stream.WriteInt32(m_height);
    // A size with a zero side holds no cells, however long the other side.
    const int32_t width = m_cells != nullptr ? m_width : 0;
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < m_height; ++y)
            WriteValue(&stream, Cell(x, y));
    }
    DsText_SetResult(result, &stream);
}

bool CDS_CellGrid::ReadText(const char* text, bool legacy)
{
    ByteStream stream;
    const int32_t mode = BeginRead(&stream, text, kDsTextGrid, legacy);
    if (mode < 0)
        return false;
    const int32_t width = stream.ReadInt32();
    const int32_t height = stream.ReadInt32();
    const bool empty = width <= 0 || height <= 0;
    if (!empty && !SizeFits(width, height))
        return false;
    const int64_t cells = empty ? 0 : static_cast<int64_t>(width) * height;
    if (!DsText_CountFits(&stream, cells, 1) || !DsText_CheckValues(&stream, mode, cells))
        return false;
    if (!SetSize(width, height))
        return false;
    TextReadStore<CDS_CellGrid> store(m_proxy, kDsKindGrid, this, &stream, mode);
    for (int32_t x = 0; x < (m_cells != nullptr ? m_width : 0); ++x) {
        for (int32_t y = 0; y < m_height; ++y)
            store.ReadInto(Cell(x, y));
    }
    return true;
}
