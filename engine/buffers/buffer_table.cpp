#include "engine/buffers/buffer_table.h"

#include <algorithm>
#include <vector>

#include "engine/runtime/runtime_error.h"

namespace {

struct BufferTable {
    std::vector<std::unique_ptr<IBuffer>> slots;
    std::vector<bool> reserved;
};

BufferTable g_BufferTable;

constexpr int32_t kFirstCapacity = 32;

} // namespace

Mutex& Buffer_FrameMutex()
{
    static Mutex mutex("g_pBufferMutex");
    return mutex;
}

Mutex& Buffer_AllocMutex()
{
    static Mutex mutex("Buffer_Alloc");
    return mutex;
}

int32_t Buffer_AllocSlot()
{
    MutexLock hold(Buffer_AllocMutex());
    BufferTable& table = g_BufferTable;
    for (size_t i = 0; i < table.slots.size(); ++i) {
        if (!table.slots[i] && !table.reserved[i]) {
            table.reserved[i] = true;
            return static_cast<int32_t>(i);
        }
    }
    const size_t index = table.slots.size();
    const size_t grown = index == 0 ? kFirstCapacity : index * 2;
    table.slots.resize(grown);
    table.reserved.resize(grown, false);
    table.reserved[index] = true;
    return static_cast<int32_t>(index);
}

void Buffer_StoreSlot(int32_t index, std::unique_ptr<IBuffer> buffer)
{
    MutexLock hold(Buffer_AllocMutex());
    if (index < 0 || static_cast<size_t>(index) >= g_BufferTable.slots.size())
        return;
    g_BufferTable.slots[index] = std::move(buffer);
    g_BufferTable.reserved[index] = false;
}

std::unique_ptr<IBuffer> Buffer_Make(int32_t type)
{
    if (type == BUFFER_FAST)
        return std::make_unique<Buffer_Fast>();
    if (type == BUFFER_FIXED || type == BUFFER_GROW || type == BUFFER_WRAP || type == BUFFER_VBUFFER)
        return std::make_unique<Buffer_Standard>();
    return nullptr;
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment)
{
    std::unique_ptr<IBuffer> buffer = Buffer_Make(type);
    if (!buffer) {
        ReportRuntimeError(
            "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
        return -1;
    }
    buffer->Init(size, type, alignment);
    return Buffer_Adopt(std::move(buffer));
}

int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns, int32_t type, int32_t alignment)
{
    std::unique_ptr<IBuffer> buffer = Buffer_Make(type);
    if (!buffer)
        return -1;
    if (type == BUFFER_FAST) {
        buffer->Init(size, type, alignment);
        buffer->WriteArray(BUFFER_U8, memory, size);
    } else {
        buffer->InitWrap(memory, size, type, alignment, owns);
    }
    buffer->m_usedSize = buffer->m_size;
    return Buffer_Adopt(std::move(buffer));
}

int32_t Buffer_Adopt(std::unique_ptr<IBuffer> buffer)
{
    const int32_t index = Buffer_AllocSlot();
    Buffer_StoreSlot(index, std::move(buffer));
    return index;
}

IBuffer* Buffer_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_BufferTable.slots.size())
        return nullptr;
    return g_BufferTable.slots[index].get();
}

void Buffer_Free(int32_t index)
{
    MutexLock hold(Buffer_AllocMutex());
    if (index >= 0 && static_cast<size_t>(index) < g_BufferTable.slots.size())
        g_BufferTable.slots[index].reset();
}

void Buffer_FreeAll()
{
    MutexLock hold(Buffer_AllocMutex());
    // The table starts again from no capacity (a game change, shutdown).
    g_BufferTable = BufferTable{};
}

int32_t Buffer_Write(int32_t index, int32_t type, const RValue* value)
{
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        ReportRuntimeError("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->Write(type, value);
}

int32_t Buffer_WriteArray(int32_t index, const void* memory, int32_t count)
{
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        ReportRuntimeError("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->WriteArray(BUFFER_U8, memory, count);
}

int32_t Buffer_GetCounts(int32_t* highestIndex, int32_t* capacity)
{
    int32_t count = 0;
    int32_t highest = -1;
    for (size_t i = 0; i < g_BufferTable.slots.size(); ++i) {
        if (g_BufferTable.slots[i]) {
            ++count;
            highest = static_cast<int32_t>(i);
        }
    }
    if (highestIndex != nullptr)
        *highestIndex = highest;
    if (capacity != nullptr)
        *capacity = Buffer_Capacity();
    return count;
}

int32_t Buffer_Capacity() { return static_cast<int32_t>(g_BufferTable.slots.size()); }

bool Buffer_InAsyncGroup() { return false; }
