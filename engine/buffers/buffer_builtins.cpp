#include "engine/buffers/buffer_builtins.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "engine/buffers/buffer_table.h"
#include "engine/platform/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"

namespace {


void BufferResultReal(RValue* result, double value)
{
    RValue_Release(result);
    RValue_InitReal(result, value);
}

void SetBufferRef(RValue* result, int32_t index)
{
    RValue_Release(result);
    result->i64 = RefValue_Make(kRefTypeBuffer, index);
    result->flags = 0;
    result->kind = VALUE_REF;
}

// The buffer of argument n; null after a report (an index outside the
// table by the getter, a free slot here).
IBuffer* BufferArg(const RValue* args, int32_t n, const char* freeSlotMessage = "Illegal Buffer Index %d")
{
    const int32_t index = Arg_GetHandleIndex(args, n, kRefTypeBuffer, Buffer_Capacity(), nullptr, false, false);
    if (index < 0 || index >= Buffer_Capacity())
        return nullptr;
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr)
        ReportRuntimeError(freeSlotMessage, index);
    return buffer;
}

void F_BufferCreate(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, -1.0);
    const int32_t size = KZGI32(args, 0);
    const int32_t type = KZGI32(args, 1);
    const int32_t alignment = KZGI32(args, 2);
    if (size < 0) {
        ReportRuntimeError("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        ReportRuntimeError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    const int32_t index = Buffer_Create(size, type, alignment);
    if (index >= 0)
        SetBufferRef(result, index);
}

void F_BufferDelete(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = Arg_GetHandleIndex(args, 0, kRefTypeBuffer, Buffer_Capacity(), nullptr, false, false);
    MutexLock hold(Buffer_AllocMutex());
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr)
        return;
    if (buffer->m_useCount > 0) {
        ReportRuntimeError("Cannot delete buffer, it's in use by %d others", buffer->m_useCount);
        return;
    }
    Buffer_Free(index);
}

void F_BufferWrite(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, -1.0);
    IBuffer* buffer = BufferArg(args, 0);
    const int32_t type = KZGI32(args, 1);
    if (buffer != nullptr)
        BufferResultReal(result, buffer->Write(type, &args[2]));
}

void F_BufferRead(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, 0.0);
    IBuffer* buffer = BufferArg(args, 0);
    const int32_t type = KZGI32(args, 1);
    if (buffer == nullptr)
        return;
    buffer->Read(type, result);
    if (RValue_GetKind(result) == VALUE_REAL && result->real == -3.0) {
        ReportRuntimeError("Attempting to read from outside the buffer, returning 0");
        BufferResultReal(result, 0.0);
    }
}

void F_BufferPoke(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    const int32_t offset = KZGI32(args, 1);
    const int32_t type = KZGI32(args, 2);
    if (buffer != nullptr)
        buffer->Poke(offset, type, &args[3]);
}

void F_BufferPeek(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    const int32_t offset = KZGI32(args, 1);
    const int32_t type = KZGI32(args, 2);
    if (buffer != nullptr)
        buffer->Peek(offset, type, result);
}

void F_BufferSeek(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, -1.0);
    IBuffer* buffer = BufferArg(args, 0);
    const int32_t kind = KZGI32(args, 1);
    const int32_t offset = KZGI32(args, 2);
    if (buffer != nullptr)
        BufferResultReal(result, buffer->Seek(kind, offset));
}

void F_BufferSave(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, 0.0);
    IBuffer* buffer = BufferArg(args, 0);
    const char* name = KZGS(args, 1);
    if (buffer != nullptr)
        buffer->SaveRegion(name, 0, -1);
}

void F_BufferSaveExt(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    const char* name = KZGS(args, 1);
    const int32_t offset = KZGI32(args, 2);
    const int32_t size = KZGI32(args, 3);
    if (buffer != nullptr)
        buffer->SaveRegion(name, offset, size);
}

void F_BufferLoad(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, -1.0);
    const char* name = KZGS(args, 0);
    auto buffer = std::make_unique<Buffer_Standard>();
    buffer->InitEmpty();
    if (!buffer->LoadRegion(name, 0, -1, 0)) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
        return;
    }
    SetBufferRef(result, Buffer_Adopt(std::move(buffer)));
}

void F_BufferLoadExt(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    const char* name = KZGS(args, 1);
    const int32_t offset = KZGI32(args, 2);
    if (buffer != nullptr)
        buffer->LoadRegion(name, 0, -1, offset);
}

void F_BufferLoadPartial(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    const char* name = KZGS(args, 1);
    const int32_t sourceOffset = KZGI32(args, 2);
    const int32_t count = KZGI32(args, 3);
    const int32_t destinationOffset = KZGI32(args, 4);
    if (buffer != nullptr)
        buffer->LoadRegion(name, sourceOffset, count, destinationOffset);
}

// Asynchronous saves, loads and groups are not built yet.
void F_BufferAsyncRequest(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { BufferResultReal(result, -1.0); }
void F_BufferAsyncGroup(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}

void F_BufferCopy(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, 0.0);
    IBuffer* source = BufferArg(args, 0, "Illegal Source Buffer Index %d");
    const int32_t sourceOffset = KZGI32(args, 1);
    const int32_t size = KZGI32(args, 2);
    IBuffer* destination = BufferArg(args, 3, "Illegal Destination Buffer Index %d");
    const int32_t destinationOffset = KZGI32(args, 4);
    if (source == nullptr || destination == nullptr)
        return;
    if (source == destination) {
        ReportRuntimeError("Source and Destination buffers can't be the same");
        return;
    }
    source->CopyTo(sourceOffset, size, destination, destinationOffset);
}

// Wraps a position into [0, size) (a wrap buffer), or answers false.
bool PlaceInBuffer(const IBuffer& buffer, int64_t* position)
{
    if (*position >= 0 && *position < buffer.m_size)
        return true;
    if (buffer.m_type != BUFFER_WRAP || buffer.m_size <= 0)
        return false;
    *position = ((*position % buffer.m_size) + buffer.m_size) % buffer.m_size;
    return true;
}

void F_BufferCopyStride(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, 0.0);
    const int32_t sourceIndex = KZGI32(args, 0);
    int64_t sourceOffset = KZGI32(args, 1);
    const int64_t size = KZGI32(args, 2);
    const int64_t sourceStride = KZGI32(args, 3);
    const int64_t count = KZGI32(args, 4);
    const int32_t destinationIndex = KZGI32(args, 5);
    int64_t destinationOffset = KZGI32(args, 6);
    const int64_t destinationStride = KZGI32(args, 7);
    IBuffer* source = Buffer_Get(sourceIndex);
    if (source == nullptr) {
        ReportRuntimeError("Illegal Source Buffer Index %d", sourceIndex);
        return;
    }
    if (sourceOffset < 0 && source->m_size > 0)
        sourceOffset = ((sourceOffset % source->m_size) + source->m_size) % source->m_size;
    if (size < 0) {
        ReportRuntimeError("Size cannot be a negative number");
        return;
    }
    if (count < 0) {
        ReportRuntimeError("Count cannot be a negative number");
        return;
    }
    IBuffer* destination = Buffer_Get(destinationIndex);
    if (destination == nullptr) {
        ReportRuntimeError("Illegal Destination Buffer Index %d", destinationIndex);
        return;
    }
    if (source == destination) {
        ReportRuntimeError("Source and Destination buffers can't be the same");
        return;
    }
    if (size == 0 || count == 0 || source->m_size <= 0)
        return;
    if (destinationOffset < 0 && destination->m_size > 0)
        destinationOffset = ((destinationOffset % destination->m_size) + destination->m_size) % destination->m_size;
    if (destination->m_type == BUFFER_GROW) {
        const int64_t end = std::max(destinationOffset, destinationOffset + destinationStride * (count - 1)) + size;
        if (end > INT32_MAX)
            return;
        if (end > destination->m_size)
            destination->Resize(static_cast<int32_t>(end));
    }
    for (int64_t block = 0; block < count; ++block) {
        for (int64_t i = 0; i < size; ++i) {
            int64_t from = sourceOffset + block * sourceStride + i;
            int64_t to = destinationOffset + block * destinationStride + i;
            if (!PlaceInBuffer(*source, &from) || !PlaceInBuffer(*destination, &to))
                return;
            destination->m_data[to] = source->m_data[from];
            if (destination->m_usedSize < to + 1)
                destination->m_usedSize = static_cast<int32_t>(to + 1);
        }
    }
}

void F_BufferExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int64_t index = -1;
    const RValue& value = args[0];
    switch (RValue_GetKind(&value)) {
    case VALUE_REAL:
        index = static_cast<int64_t>(value.real);
        break;
    case VALUE_INT32:
        index = value.i32;
        break;
    case VALUE_INT64:
        index = value.i64;
        break;
    case VALUE_BOOL:
        index = static_cast<int64_t>(value.real);
        break;
    case VALUE_REF:
        index = RefValue_Type(value.i64) == kRefTypeBuffer ? RefValue_Index(value.i64) : -1;
        break;
    case VALUE_STRING: {
        const char* text = RValue_StringTextOrEmpty(&value);
        char* end = nullptr;
        const double number = std::strtod(text, &end);
        index = end != text ? static_cast<int64_t>(number) : -1;
        break;
    }
    default:
        break;
    }
    RValue_Release(result);
    RValue_InitBool(result, index >= 0 && index <= INT32_MAX && Buffer_Get(static_cast<int32_t>(index)) != nullptr);
}

void F_BufferGetType(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = Arg_GetHandleIndex(args, 0, kRefTypeBuffer, Buffer_Capacity(), nullptr, true, true);
    const IBuffer* buffer = Buffer_Get(index);
    BufferResultReal(result, buffer != nullptr ? buffer->m_type : -1);
}

void F_BufferGetAlignment(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = Arg_GetHandleIndex(args, 0, kRefTypeBuffer, Buffer_Capacity(), nullptr, true, true);
    const IBuffer* buffer = Buffer_Get(index);
    BufferResultReal(result, buffer != nullptr ? buffer->m_alignment : -1);
}

void F_BufferFill(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    const int32_t offset = KZGI32(args, 1);
    const int32_t type = KZGI32(args, 2);
    const int32_t size = KZGI32(args, 4);
    if (buffer != nullptr)
        buffer->Fill(offset, size, type, &args[3], -1, true);
}

void F_BufferGetSize(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, -1.0);
    if (IBuffer* buffer = BufferArg(args, 0))
        BufferResultReal(result, buffer->m_size);
}

void F_BufferTell(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, -1.0);
    if (IBuffer* buffer = BufferArg(args, 0))
        BufferResultReal(result, buffer->m_cursor);
}

void F_BufferResize(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    const int32_t size = KZGI32(args, 1);
    if (buffer != nullptr)
        buffer->Resize(size);
}

template <void (IBuffer::*Digest)(RValue*, int32_t, int32_t)>
void F_BufferDigest(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    const int32_t offset = KZGI32(args, 1);
    const int32_t size = KZGI32(args, 2);
    if (buffer != nullptr)
        (buffer->*Digest)(result, offset, size);
}

void F_BufferBase64Decode(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, -1.0);
    const char* text = KZGS(args, 0);
    auto buffer = std::make_unique<Buffer_Standard>();
    buffer->InitEmpty();
    if (buffer->Base64Decode(text, 0, -1))
        SetBufferRef(result, Buffer_Adopt(std::move(buffer)));
}

void F_BufferBase64DecodeExt(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    const char* text = KZGS(args, 1);
    const int32_t offset = KZGI32(args, 2);
    if (buffer != nullptr)
        buffer->Base64Decode(text, offset, -1);
}

void F_BufferSizeof(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, Buffer_TypeSize(KZGI32(args, 0)));
}

void F_BufferGetAddress(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer == nullptr)
        return;
    RValue_Release(result);
    result->ptr = buffer->m_data;
    result->flags = 0;
    result->kind = VALUE_PTR;
}

// No surface exists on this engine yet.
void F_BufferSurface(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer == nullptr)
        return;
    const int32_t surface = Arg_GetRefIndex(args, 1, kRefTypeSurface, true);
    ReportRuntimeError("surface does not exist %d", surface);
}

void F_BufferSetUsedSize(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* buffer = BufferArg(args, 0);
    const int32_t size = KZGI32(args, 1);
    if (buffer == nullptr)
        return;
    if (size < 0) {
        ReportRuntimeError("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    buffer->m_usedSize = std::min(std::max(buffer->m_usedSize, size), buffer->m_size);
}

// No vertex buffer exists on this engine yet: the first check fails.
void F_BufferCreateFromVertexBuffer(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    BufferResultReal(result, -1.0);
    ReportRuntimeError("buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.");
}

void F_BufferCreateFromVertexBufferExt(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    BufferResultReal(result, -1.0);
    ReportRuntimeError("buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.");
}

void F_BufferCopyFromVertexBuffer(RValue*, CInstance*, CInstance*, int32_t, RValue*)
{
    ReportRuntimeError("buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index");
}

void StoreProduct(RValue* result, const IBuffer& source, uint8_t* block, int32_t length)
{
    if (block == nullptr)
        return;
    if (length <= 0) {
        Mem_Free(block);
        return;
    }
    const int32_t index = Buffer_CreateFromMemory(block, length, true, source.m_type, source.m_alignment);
    if (source.m_type == BUFFER_FAST)
        Mem_Free(block);
    if (index >= 0)
        SetBufferRef(result, index);
}

void F_BufferCompress(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, -1.0);
    const int32_t index = Arg_GetHandleIndex(args, 0, kRefTypeBuffer, Buffer_Capacity(), nullptr, false, false);
    const int32_t offset = KZGI32(args, 1);
    const int32_t size = KZGI32(args, 2);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        ReportRuntimeError("Error in buffer_compress(): Illegal Buffer Index");
        return;
    }
    int32_t length = 0;
    uint8_t* block = buffer->Compress(offset, size, &length);
    StoreProduct(result, *buffer, block, length);
}

void F_BufferDecompress(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BufferResultReal(result, -1.0);
    const int32_t index = Arg_GetHandleIndex(args, 0, kRefTypeBuffer, Buffer_Capacity(), nullptr, false, false);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        ReportRuntimeError("Error in buffer_decompress(): Illegal Buffer Index");
        return;
    }
    int32_t length = 0;
    uint8_t* block = buffer->Decompress(&length);
    StoreProduct(result, *buffer, block, length);
}

constexpr BuiltinName kBuffersOrder[] = {
    {"buffer_create", 3, true},
    {"buffer_delete", 1, true},
    {"buffer_write", 3, true},
    {"buffer_read", 2, true},
    {"buffer_poke", 4, true},
    {"buffer_peek", 3, true},
    {"buffer_seek", 3, true},
    {"buffer_save", 2, true},
    {"buffer_save_ext", 4, true},
    {"buffer_load", 1, true},
    {"buffer_load_ext", 3, true},
    {"buffer_load_partial", 5, true},
    {"buffer_save_async", 4, true},
    {"buffer_load_async", 4, true},
    {"buffer_async_group_begin", 1, true},
    {"buffer_async_group_end", 0, true},
    {"buffer_async_group_option", 2, true},
    {"buffer_copy", 5, true},
    {"buffer_copy_stride", 8, true},
    {"buffer_exists", 1, true},
    {"buffer_get_type", 1, true},
    {"buffer_get_alignment", 1, true},
    {"buffer_fill", 5, true},
    {"buffer_get_size", 1, true},
    {"buffer_tell", 1, true},
    {"buffer_resize", 2, true},
    {"buffer_md5", 3, true},
    {"buffer_sha1", 3, true},
    {"buffer_crc32", 3, true},
    {"buffer_base64_encode", 3, true},
    {"buffer_base64_decode", 1, true},
    {"buffer_base64_decode_ext", 3, true},
    {"buffer_sizeof", 1, true},
    {"buffer_get_address", 1, true},
    {"buffer_get_surface", 3, true},
    {"buffer_set_surface", 3, true},
    {"buffer_set_used_size", 2, true},
    {"buffer_create_from_vertex_buffer", 3, true},
    {"buffer_create_from_vertex_buffer_ext", 5, true},
    {"buffer_copy_from_vertex_buffer", 5, true},
    {"buffer_compress", 3, true},
    {"buffer_decompress", 1, true},
};
static_assert(std::size(kBuffersOrder) == 42);

constexpr BuiltinBinding kBufferBindings[] = {
    {"buffer_create", &F_BufferCreate},
    {"buffer_delete", &F_BufferDelete},
    {"buffer_write", &F_BufferWrite},
    {"buffer_read", &F_BufferRead},
    {"buffer_poke", &F_BufferPoke},
    {"buffer_peek", &F_BufferPeek},
    {"buffer_seek", &F_BufferSeek},
    {"buffer_save", &F_BufferSave},
    {"buffer_save_ext", &F_BufferSaveExt},
    {"buffer_load", &F_BufferLoad},
    {"buffer_load_ext", &F_BufferLoadExt},
    {"buffer_load_partial", &F_BufferLoadPartial},
    {"buffer_save_async", &F_BufferAsyncRequest},
    {"buffer_load_async", &F_BufferAsyncRequest},
    {"buffer_async_group_begin", &F_BufferAsyncGroup},
    {"buffer_async_group_end", &F_BufferAsyncGroup},
    {"buffer_async_group_option", &F_BufferAsyncGroup},
    {"buffer_copy", &F_BufferCopy},
    {"buffer_copy_stride", &F_BufferCopyStride},
    {"buffer_exists", &F_BufferExists},
    {"buffer_get_type", &F_BufferGetType},
    {"buffer_get_alignment", &F_BufferGetAlignment},
    {"buffer_fill", &F_BufferFill},
    {"buffer_get_size", &F_BufferGetSize},
    {"buffer_tell", &F_BufferTell},
    {"buffer_resize", &F_BufferResize},
    {"buffer_md5", &F_BufferDigest<&IBuffer::Md5>},
    {"buffer_sha1", &F_BufferDigest<&IBuffer::Sha1>},
    {"buffer_crc32", &F_BufferDigest<&IBuffer::Crc32>},
    {"buffer_base64_encode", &F_BufferDigest<&IBuffer::Base64Encode>},
    {"buffer_base64_decode", &F_BufferBase64Decode},
    {"buffer_base64_decode_ext", &F_BufferBase64DecodeExt},
    {"buffer_sizeof", &F_BufferSizeof},
    {"buffer_get_address", &F_BufferGetAddress},
    {"buffer_get_surface", &F_BufferSurface},
    {"buffer_set_surface", &F_BufferSurface},
    {"buffer_set_used_size", &F_BufferSetUsedSize},
    {"buffer_create_from_vertex_buffer", &F_BufferCreateFromVertexBuffer},
    {"buffer_create_from_vertex_buffer_ext", &F_BufferCreateFromVertexBufferExt},
    {"buffer_copy_from_vertex_buffer", &F_BufferCopyFromVertexBuffer},
    {"buffer_compress", &F_BufferCompress},
    {"buffer_decompress", &F_BufferDecompress},
};

} // namespace

std::span<const BuiltinName> Buffers_BuiltinOrder() { return kBuffersOrder; }
BuiltinBindings Buffer_Bindings() { return kBufferBindings; }

void Buffer_RegisterFunctions()
{
    Buffer_FrameMutex();
    Buffer_AllocMutex();
    BuiltinFamily_Register(kBuffersOrder, {Buffer_Bindings()});
}
