// The vertex-buffer built-ins: creation, writing (strict handlers that check
// and search the format, fast ones that write in format order), submission,
// freezing, and the copies from binary buffers and other vertex buffers.
#include "engine/draw/shader_family.h"

#include "engine/buffers/buffer_table.h"
#include "engine/platform/console.h"
#include "engine/render/vertex_buffer.h"
#include "engine/render/vertex_format.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_registry.h"

#include <algorithm>
#include <cstring>

namespace {

void VbReal(RValue* result, double value)
{
    result->flags = 0;
    RValue_InitReal(result, value);
}

void VbUndefined(RValue* result)
{
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
}

void VbRef(RValue* result, int32_t id)
{
    result->i64 = RefValue_Make(kRefTypeVertexBuffer, id);
    result->flags = 0;
    result->kind = VALUE_REF;
}

int32_t VbId(const RValue* args, int32_t n) { return Arg_GetRefIndex(args, n, kRefTypeVertexBuffer, true); }

uint32_t VbFormatHandle(const RValue* args, int32_t n)
{
    if (RValue_GetKind(&args[n]) == VALUE_REF && RefValue_Type(args[n].i64) == kRefTypeVertexFormat)
        return static_cast<uint32_t>(RefValue_Index(args[n].i64));
    return KZGU32(args, n);
}

IBuffer* BinaryBuffer(const RValue* args, int32_t n)
{
    const int32_t index = Arg_GetRefIndex(args, n, kRefTypeBuffer, true);
    return index >= 0 ? Buffer_Get(index) : nullptr;
}

BinarySource SourceOf(const IBuffer* buffer)
{
    BinarySource source;
    source.data = buffer->m_data;
    source.usedBytes = buffer->m_usedSize;
    source.size = buffer->m_size;
    source.wraps = buffer->m_type == BUFFER_WRAP;
    return source;
}

// ---- creation and deletion ----

void F_VertexCreateBuffer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    VbReal(result, -1);
    if (argc != 0) {
        ReportRuntimeError("vertex_create_buffer: Illegal argument count");
        return;
    }
    VbRef(result, VertexBuffer_Create(kVertexBufferDefaultCapacity));
}

void F_VertexCreateBufferExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const uint32_t size = KZGU32(args, 0);
    // Sizes past the largest buffer are capped rather than wrapped.
    const uint32_t capacity = std::clamp<uint32_t>(size, kVertexBufferMinimumCapacity, INT32_MAX);
    VbRef(result, VertexBuffer_Create(capacity));
}

template <bool Ext>
void F_VertexCreateBufferFromBuffer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const char* prefix = Ext ? "vertex_create_buffer_from_buffer_ext: " : "vertex_create_buffer_from_buffer: ";
    VbReal(result, -1);
    if (argc != (Ext ? 4 : 2)) {
        ReportRuntimeError("%sIllegal argument count", prefix);
        return;
    }
    IBuffer* binary = BinaryBuffer(args, 0);
    if (binary == nullptr) {
        ReportRuntimeError("%sspecified buffer doesn't exists", prefix);
        return;
    }
    const VertexFormat* format = VertexFormat_Get(VbFormatHandle(args, 1));
    if (format == nullptr) {
        ReportRuntimeError("%sspecified vertex format doesn't exist", prefix);
        return;
    }
    int64_t offset = 0;
    int64_t count = -1;
    int64_t capacity = std::max<int64_t>(binary->m_usedSize, kVertexBufferMinimumCapacity);
    if (Ext) {
        offset = KZGI32(args, 2);
        count = KZGI32(args, 3);
        // A negative count means the whole buffer only from offset 0: it never becomes a size.
        if (count < 0 && offset != 0) {
            ReportRuntimeError("%scould not create vertex buffer", prefix);
            return;
        }
        if (count >= 0)
            capacity = int64_t{format->stride} * count;
    }
    if (format->stride <= 0 || capacity > INT32_MAX || offset < 0) {
        ReportRuntimeError("%scould not create vertex buffer", prefix);
        return;
    }
    const int32_t id = VertexBuffer_Create(static_cast<uint32_t>(capacity));
    if (!VertexBuffer_IsWritable(id) ||
        !VertexBuffer_FillFromBuffer(VertexBuffer_Get(id), SourceOf(binary), format, offset, count)) {
        VertexBuffer_Delete(id);
        ReportRuntimeError("%scould not create vertex buffer", prefix);
        return;
    }
    VbRef(result, id);
}

void F_VertexDeleteBuffer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VbReal(result, -1);
    if (argc != 1) {
        ReportRuntimeError("vertex_delete_buffer: Illegal argument count");
        return;
    }
    const int32_t id = VbId(args, 0);
    if (!VertexBuffer_IsValid(id)) {
        ReportRuntimeError("vertex_delete_buffer: Invalid vertex buffer specified");
        return;
    }
    VertexBuffer_Delete(id);
}

void F_VertexBegin(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    VbReal(result, 0);
    const int32_t id = VbId(args, 0);
    if (!VertexBuffer_IsWritable(id)) {
        ReportRuntimeError("Illegal vertex buffer specified");
        return;
    }
    const VertexFormat* format = VertexFormat_Get(VbFormatHandle(args, 1));
    if (format == nullptr) {
        ReportRuntimeError("Illegal vertex format specified");
        return;
    }
    VertexBuffer_Begin(VertexBuffer_Get(id), format);
}

void F_VertexEnd(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    VbReal(result, 0);
    const int32_t id = VbId(args, 0);
    if (!VertexBuffer_IsWritable(id)) {
        ReportRuntimeError("Illegal vertex buffer specified.");
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(id);
    if (buffer->writtenMask != 0) {
        ReportRuntimeError("Must finish writing vertex before end.");
        return;
    }
    VertexBuffer_End(buffer);
}

// ---- the writers ----

// The builder check of the strict writers; null after its report.
VertexBuffer* BuilderCheck(int32_t argc, int32_t expected, const RValue* args)
{
    if (argc != expected) {
        ReportRuntimeError("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    const int32_t id = VbId(args, 0);
    if (!VertexBuffer_IsWritable(id)) {
        ReportRuntimeError("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    VertexBuffer* buffer = VertexBuffer_Get(id);
    if (buffer->builderFormatHandle == -1) {
        ReportRuntimeError("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    return buffer;
}

void StrictWrite(VertexBuffer* buffer, uint32_t usage, uint32_t type, const void* value, const char* name)
{
    switch (VertexBuffer_WriteElement(buffer, usage, type, value, name)) {
    case VertexWriteResult::Written: break;
    case VertexWriteResult::FormatInvalid: ReportRuntimeError("VERTEX BUILDER: vertex format invalid\n\n"); break;
    case VertexWriteResult::AlreadyWritten:
        ReportRuntimeError("VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
        break;
    case VertexWriteResult::NotInFormat:
        ReportRuntimeError("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        break;
    }
}

// One writer's element: its name, usage (0: any), type and argument count.
struct WriterKind {
    const char* name;
    uint32_t usage;
    uint32_t type;
    int32_t argc;
};

constexpr WriterKind kPosition{"vertex_position", kUsagePosition, kVertexFloat2, 3};
constexpr WriterKind kPosition3d{"vertex_position_3d", kUsagePosition, kVertexFloat3, 4};
constexpr WriterKind kColour{"vertex_colour", kUsageColour, kVertexColour, 3};
constexpr WriterKind kColor{"vertex_color", kUsageColour, kVertexColour, 3};
constexpr WriterKind kArgb{"vertex_argb", kUsageColour, kVertexColour, 2};
constexpr WriterKind kTexcoord{"vertex_texcoord", kUsageTexcoord, kVertexFloat2, 3};
constexpr WriterKind kNormal{"vertex_normal", kUsageNormal, kVertexFloat3, 4};
constexpr WriterKind kFloat1{"vertex_float1", 0, kVertexFloat1, 2};
constexpr WriterKind kFloat2{"vertex_float2", 0, kVertexFloat2, 3};
constexpr WriterKind kFloat3{"vertex_float3", 0, kVertexFloat3, 4};
constexpr WriterKind kFloat4{"vertex_float4", 0, kVertexFloat4, 5};
constexpr WriterKind kUByte4{"vertex_ubyte4", 0, kVertexUByte4, 5};

// The element's bytes from the arguments after the buffer.
uint32_t WriterElementBytes(const WriterKind& kind, const RValue* args, uint8_t out[16])
{
    if (kind.type == kVertexColour) {
        const uint32_t word = kind.argc == 2 ? KZGU32(args, 1) : VertexBuffer_ColourWord(KZGU32(args, 1), KZGF(args, 2));
        std::memcpy(out, &word, 4);
        return 4;
    }
    if (kind.type == kVertexUByte4) {
        for (int32_t i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(KZGU32(args, i + 1) & 0xFF);
        return 4;
    }
    const int32_t components = static_cast<int32_t>(VertexFormat_TypeComponents(kind.type));
    for (int32_t i = 0; i < components; ++i) {
        const float value = KZGF(args, i + 1);
        std::memcpy(out + 4 * i, &value, 4);
    }
    return 4 * static_cast<uint32_t>(components);
}

template <const WriterKind& Kind>
void F_VertexWriteStrict(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VbReal(result, 0);
    VertexBuffer* buffer = BuilderCheck(argc, Kind.argc, args);
    if (buffer == nullptr)
        return;
    uint8_t bytes[16] = {};
    WriterElementBytes(Kind, args, bytes);
    StrictWrite(buffer, Kind.usage, Kind.type, bytes, Kind.name);
}

template <const WriterKind& Kind>
void F_VertexWriteFast(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VbReal(result, 0);
    if (argc < Kind.argc)
        return;
    uint8_t bytes[16] = {};
    const uint32_t size = WriterElementBytes(Kind, args, bytes);
    VertexBuffer_WriteFast(VbId(args, 0), bytes, size);
}

// ---- submission and freezing ----

template <bool Ext>
void F_VertexSubmitStrict(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const char* prefix = Ext ? "vertex_submit_ext: " : "vertex_submit: ";
    VbReal(result, -1);
    if (argc != (Ext ? 5 : 3)) {
        ReportRuntimeError("%sIllegal argument count", prefix);
        return;
    }
    const int32_t id = VbId(args, 0);
    const VertexBuffer* buffer = VertexBuffer_Get(id);
    if (buffer == nullptr) {
        ReportRuntimeError("%sIllegal vertex buffer specified.", prefix);
        return;
    }
    if (buffer->contentsFormatHandle == -1) {
        ReportRuntimeError("%sMust finish with vertex_end() before submitting.", prefix);
        return;
    }
    const int32_t kind = KZGI32(args, 1);
    if (kind < 1 || kind > (buffer->frozen ? 5 : 6)) {
        ReportRuntimeError("%sPrimitive type error.", prefix);
        return;
    }
    int64_t first = 0;
    int64_t count = -1;
    if (Ext) {
        first = KZGI32(args, 3);
        count = KZGI32(args, 4);
        if (first < 0) {
            ReportRuntimeError("vertex_submit_ext: offset cannot be a negative number!");
            return;
        }
    }
    VertexBuffer_Submit(id, kind, Arg_GetNumberOrPtr(args, 2), first, count);
}

template <bool Ext>
void F_VertexSubmitFast(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VbReal(result, -1);
    if (argc < (Ext ? 5 : 3))
        return;
    int64_t first = 0;
    int64_t count = -1;
    if (Ext) {
        first = KZGI32(args, 3);
        count = KZGI32(args, 4);
        if (first < 0) {
            ReportRuntimeError("vertex_submit_ext: offset cannot be a negative number!");
            return;
        }
    }
    const int32_t kind = KZGI32(args, 1);
    // Even unchecked, a kind outside the primitives draws nothing.
    if (kind < 1 || kind > 6)
        return;
    VertexBuffer_Submit(VbId(args, 0), kind, Arg_GetNumberOrPtr(args, 2), first, count);
}

void F_VertexFreezeStrict(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VbReal(result, -1);
    if (argc != 1) {
        ReportRuntimeError("vertex_freeze: Illegal argument count");
        return;
    }
    const int32_t id = VbId(args, 0);
    if (!VertexBuffer_IsWritable(id)) {
        ReportRuntimeError("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(id);
    if (buffer->builderFormatHandle != -1) {
        ReportRuntimeError("vertex_freeze: must end the vertex builder first");
        return;
    }
    VbReal(result, VertexBuffer_Freeze(buffer));
}

void F_VertexFreezeFast(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VbReal(result, -1);
    if (argc >= 1)
        VbReal(result, VertexBuffer_Freeze(VertexBuffer_Get(VbId(args, 0))));
}

// ---- queries ----

void F_VertexGetNumber(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VbReal(result, 0);
    if (argc != 1) {
        ReportRuntimeError("vertex_get_number: Illegal argument count");
        return;
    }
    const VertexBuffer* buffer = VertexBuffer_Get(VbId(args, 0));
    if (buffer == nullptr) {
        ReportRuntimeError("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    VbReal(result, buffer->vertexCount);
}

void F_VertexGetBufferSize(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const VertexBuffer* buffer = VertexBuffer_Get(VbId(args, 0));
    if (buffer == nullptr) {
        VbReal(result, -1);
        ReportRuntimeError("Vertex Buffer index is out of range");
        return;
    }
    VbReal(result, buffer->capacity);
}

// ---- updates ----

// Whether a byte position within a vertex lies at a multiple of 4 bytes
// inside one of the format's elements.
bool AlignedToElement(const VertexFormat& format, int64_t position)
{
    for (const VertexFormatElement& element : format.elements) {
        const int64_t start = element.offset;
        const int64_t end = start + VertexFormat_TypeSize(element.type);
        if (position >= start && position < end && (position - start) % 4 == 0)
            return true;
    }
    return false;
}

// The end state of an update: as if written up to `end` bytes.
void FinishUpdate(VertexBuffer* buffer, const VertexFormat& format, int64_t end)
{
    buffer->writtenMask = 0;
    buffer->builderFormatHandle = -1;
    buffer->builderFormat = nullptr;
    buffer->usedBytes = static_cast<uint32_t>(std::max<int64_t>(buffer->usedBytes, end));
    buffer->elementCounter = 0;
    buffer->vertexCount = static_cast<int32_t>(std::max<int64_t>(buffer->vertexCount, end / format.stride));
    buffer->elementsPerVertex = static_cast<uint32_t>(format.elements.size());
}

void F_VertexUpdateBufferFromBuffer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VbUndefined(result);
    if (argc < 3 || argc > 5) {
        ReportRuntimeError("vertex_update_buffer_from_buffer: Illegal argument count");
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(VbId(args, 0));
    if (buffer == nullptr) {
        ReportRuntimeError("vertex_update_buffer_from_buffer: Vertex Buffer index is out of range");
        return;
    }
    const int64_t destination = KZGI32(args, 1);
    if (destination < 0) {
        ReportRuntimeError("vertex_update_buffer_from_buffer: destination offset must be a positive number");
        return;
    }
    IBuffer* binary = BinaryBuffer(args, 2);
    if (binary == nullptr) {
        ReportRuntimeError("vertex_update_buffer_from_buffer: specified buffer doesn't exists");
        return;
    }
    int64_t sourceOffset = 0;
    if (argc >= 4) {
        sourceOffset = KZGI32(args, 3);
        if (sourceOffset < 0) {
            ReportRuntimeError("vertex_update_buffer_from_buffer: source offset must be a positive number");
            return;
        }
    }
    if (buffer->frozen) {
        ReportRuntimeError("vertex_update_buffer_from_buffer: cannot update a frozen vertex buffer");
        return;
    }
    const VertexFormat* format = VertexFormat_Get(static_cast<uint32_t>(buffer->contentsFormatHandle));
    if (format == nullptr || format->stride <= 0) {
        ReportRuntimeError("vertex_update_buffer_from_buffer: unknown vertex buffer format");
        return;
    }
    int64_t n = binary->m_usedSize;
    if (argc >= 5 && KZGI32(args, 4) >= 0)
        n = KZGI32(args, 4);
    n = std::min<int64_t>(n, int64_t{binary->m_usedSize} - sourceOffset);
    if (n <= 0)
        return;
    const int64_t stride = format->stride;
    if (!AlignedToElement(*format, destination % stride)) {
        ReportRuntimeError("vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element");
        return;
    }
    if (!AlignedToElement(*format, (destination + n) % stride)) {
        ReportRuntimeError("vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element");
        return;
    }
    const int64_t end = destination + n;
    if (end > INT32_MAX)
        return;
    if (buffer->capacity < end)
        VertexBuffer_Reserve(buffer, static_cast<uint32_t>(end));
    std::memcpy(buffer->data.data() + destination, binary->m_data + sourceOffset, static_cast<size_t>(n));
    FinishUpdate(buffer, *format, end);
}

void F_VertexUpdateBufferFromVertex(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VbUndefined(result);
    constexpr const char* kPrefix = "vertex_update_buffer_from_vertex: ";
    if (argc < 3 || argc > 5) {
        ReportRuntimeError("%sIllegal argument count", kPrefix);
        return;
    }
    const int32_t destinationId = VbId(args, 0);
    VertexBuffer* destination = VertexBuffer_Get(destinationId);
    if (destination == nullptr) {
        ReportRuntimeError("%sdestination vertex buffer index is out of range", kPrefix);
        return;
    }
    const int64_t destinationVertex = KZGI32(args, 1);
    if (destinationVertex < 0) {
        ReportRuntimeError("%sdestination vertex must be a positive number", kPrefix);
        return;
    }
    const int32_t sourceId = VbId(args, 2);
    VertexBuffer* source = VertexBuffer_Get(sourceId);
    if (source == nullptr) {
        ReportRuntimeError("%ssource vertex buffer index is out of range", kPrefix);
        return;
    }
    if (source == destination) {
        ReportRuntimeError("%ssource and destination cannot be the same vertex buffer", kPrefix);
        return;
    }
    if (destination->frozen) {
        ReportRuntimeError("%sdestination vertex buffer cannot be frozen", kPrefix);
        return;
    }
    if (source->frozen) {
        ReportRuntimeError("%ssource vertex buffer cannot be frozen", kPrefix);
        return;
    }
    const VertexFormat* format = VertexFormat_Get(static_cast<uint32_t>(source->contentsFormatHandle));
    if (format == nullptr || format->stride <= 0) {
        ReportRuntimeError("%sunknown source vertex buffer format", kPrefix);
        return;
    }
    const VertexFormat* destinationFormat = VertexFormat_Get(static_cast<uint32_t>(destination->contentsFormatHandle));
    if (destinationFormat != nullptr && !VertexFormat_Equals(*destinationFormat, *format)) {
        ReportRuntimeError("%ssource and destination vertex buffers must use the same vertex format", kPrefix);
        return;
    }
    int64_t sourceVertex = 0;
    if (argc >= 4) {
        sourceVertex = KZGI32(args, 3);
        if (sourceVertex < 0) {
            ReportRuntimeError("%ssource vertex must be a positive number", kPrefix);
            return;
        }
    }
    if (destinationFormat == nullptr)
        destination->contentsFormatHandle = static_cast<int32_t>(format->handle);
    const int64_t s = format->stride;
    int64_t count = source->vertexCount;
    if (argc >= 5 && KZGI32(args, 4) >= 0)
        count = KZGI32(args, 4);
    // Only whole vertices that the source really holds are copied.
    const int64_t held = std::min<int64_t>(source->vertexCount, static_cast<int64_t>(source->data.size()) / s);
    const int64_t n = std::min(count * s, (held - sourceVertex) * s);
    if (n <= 0)
        return;
    const int64_t end = destinationVertex * s + n;
    if (end > INT32_MAX)
        return;
    if (destination->capacity < end)
        VertexBuffer_Reserve(destination, static_cast<uint32_t>(end));
    std::memcpy(destination->data.data() + destinationVertex * s, source->data.data() + sourceVertex * s,
                static_cast<size_t>(n));
    FinishUpdate(destination, *format, end);
}

struct SwitchableHandler {
    const char* name;
    BuiltinHandler strict;
    BuiltinHandler fast;
};

constexpr SwitchableHandler kSwitchable[] = {
    {"vertex_position", F_VertexWriteStrict<kPosition>, F_VertexWriteFast<kPosition>},
    {"vertex_position_3d", F_VertexWriteStrict<kPosition3d>, F_VertexWriteFast<kPosition3d>},
    {"vertex_colour", F_VertexWriteStrict<kColour>, F_VertexWriteFast<kColour>},
    {"vertex_color", F_VertexWriteStrict<kColor>, F_VertexWriteFast<kColor>},
    {"vertex_argb", F_VertexWriteStrict<kArgb>, F_VertexWriteFast<kArgb>},
    {"vertex_texcoord", F_VertexWriteStrict<kTexcoord>, F_VertexWriteFast<kTexcoord>},
    {"vertex_normal", F_VertexWriteStrict<kNormal>, F_VertexWriteFast<kNormal>},
    {"vertex_float1", F_VertexWriteStrict<kFloat1>, F_VertexWriteFast<kFloat1>},
    {"vertex_float2", F_VertexWriteStrict<kFloat2>, F_VertexWriteFast<kFloat2>},
    {"vertex_float3", F_VertexWriteStrict<kFloat3>, F_VertexWriteFast<kFloat3>},
    {"vertex_float4", F_VertexWriteStrict<kFloat4>, F_VertexWriteFast<kFloat4>},
    {"vertex_ubyte4", F_VertexWriteStrict<kUByte4>, F_VertexWriteFast<kUByte4>},
    {"vertex_submit", F_VertexSubmitStrict<false>, F_VertexSubmitFast<false>},
    {"vertex_submit_ext", F_VertexSubmitStrict<true>, F_VertexSubmitFast<true>},
    {"vertex_freeze", F_VertexFreezeStrict, F_VertexFreezeFast},
};

constexpr BuiltinName kVertexBufferOrder[] = {
    {"vertex_create_buffer", 0, false},
    {"vertex_create_buffer_ext", 1, false},
    {"vertex_create_buffer_from_buffer", 2, false},
    {"vertex_create_buffer_from_buffer_ext", 4, false},
    {"vertex_delete_buffer", 1, false},
    {"vertex_begin", 2, false},
    {"vertex_end", 1, false},
    {"vertex_position", 3, false},
    {"vertex_position_3d", 4, false},
    {"vertex_colour", 3, false},
    {"vertex_color", 3, false},
    {"vertex_argb", 2, false},
    {"vertex_texcoord", 3, false},
    {"vertex_normal", 4, false},
    {"vertex_float1", 2, false},
    {"vertex_float2", 3, false},
    {"vertex_float3", 4, false},
    {"vertex_float4", 5, false},
    {"vertex_ubyte4", 5, false},
    {"vertex_submit", 3, false},
    {"vertex_submit_ext", 5, false},
    {"vertex_freeze", 1, false},
    {"vertex_get_number", 1, false},
    {"vertex_get_buffer_size", 1, false},
    {"vertex_update_buffer_from_buffer", -1, false},
    {"vertex_update_buffer_from_vertex", -1, false},
};

constexpr BuiltinBinding kVertexBufferBindings[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt},
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer<false>},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBuffer<true>},
    {"vertex_delete_buffer", F_VertexDeleteBuffer},
    {"vertex_begin", F_VertexBegin},
    {"vertex_end", F_VertexEnd},
    {"vertex_position", F_VertexWriteStrict<kPosition>},
    {"vertex_position_3d", F_VertexWriteStrict<kPosition3d>},
    {"vertex_colour", F_VertexWriteStrict<kColour>},
    {"vertex_color", F_VertexWriteStrict<kColor>},
    {"vertex_argb", F_VertexWriteStrict<kArgb>},
    {"vertex_texcoord", F_VertexWriteStrict<kTexcoord>},
    {"vertex_normal", F_VertexWriteStrict<kNormal>},
    {"vertex_float1", F_VertexWriteStrict<kFloat1>},
    {"vertex_float2", F_VertexWriteStrict<kFloat2>},
    {"vertex_float3", F_VertexWriteStrict<kFloat3>},
    {"vertex_float4", F_VertexWriteStrict<kFloat4>},
    {"vertex_ubyte4", F_VertexWriteStrict<kUByte4>},
    {"vertex_submit", F_VertexSubmitStrict<false>},
    {"vertex_submit_ext", F_VertexSubmitStrict<true>},
    {"vertex_freeze", F_VertexFreezeStrict},
    {"vertex_get_number", F_VertexGetNumber},
    {"vertex_get_buffer_size", F_VertexGetBufferSize},
    {"vertex_update_buffer_from_buffer", F_VertexUpdateBufferFromBuffer},
    {"vertex_update_buffer_from_vertex", F_VertexUpdateBufferFromVertex},
};

} // namespace

std::span<const BuiltinName> VertexBuffer_BuiltinOrder() { return kVertexBufferOrder; }

void VertexBufferFunctions_Register() { BuiltinFamily_Register(kVertexBufferOrder, {kVertexBufferBindings}); }

void VertexBuffer_SelectHandlers(bool strict)
{
    for (const SwitchableHandler& handler : kSwitchable)
        BuiltinFunction_Replace(handler.name, strict ? handler.strict : handler.fast);
}
