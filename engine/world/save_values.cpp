#include "engine/world/save_values.h"

#include <cmath>
#include <cstring>

#include "engine/platform/ibuffer.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"

namespace {

// Bytes of a value record with the least payload: its kind word.
constexpr int64_t kLeastValueBytes = 4;

RValue SavedNumberValue(double number)
{
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, number);
    return v;
}

RValue SavedIntegerValue(int64_t number)
{
    RValue v;
    v.flags = 0;
    RValue_InitInt64(&v, number);
    return v;
}

int64_t SavedIntegerOf(const RValue* v)
{
    switch (RValue_GetKind(v)) {
    case VALUE_INT32:
        return v->i32;
    case VALUE_INT64:
        return v->i64;
    case VALUE_REAL:
        return Real_TruncateToInt64(v->real);
    default:
        return 0;
    }
}

double SavedRealOf(const RValue* v)
{
    switch (RValue_GetKind(v)) {
    case VALUE_INT32:
        return v->i32;
    case VALUE_INT64:
        return static_cast<double>(v->i64);
    case VALUE_REAL:
        return v->real;
    default:
        return 0.0;
    }
}

void WriteSavedValue(SaveWriter& writer, const RValue* value, int32_t depth)
{
    uint32_t kind = RValue_GetKind(value);
    // A value nested deeper than a save may hold (an array that holds
    // itself) is cut off as undefined.
    if (kind == VALUE_ARRAY && depth >= kSavedValueMaxDepth)
        kind = VALUE_UNDEFINED;
    writer.U32(kind);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        writer.F64(value->real);
        break;
    case VALUE_STRING:
        writer.Text(value->str != nullptr ? value->str->text : nullptr);
        break;
    case VALUE_ARRAY: {
        const ArrayRecord* record = value->arr;
        const int32_t length = record != nullptr && record->items != nullptr ? record->length : 0;
        writer.S32(length);
        for (int32_t i = 0; i < length; ++i)
            WriteSavedValue(writer, &record->items[i], depth + 1);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        writer.U64(static_cast<uint64_t>(value->i64));
        break;
    case VALUE_INT32:
        writer.S32(value->i32);
        break;
    default:
        break;
    }
}

bool ReadSavedValue(SaveReader& reader, SavedValue* out, int32_t depth)
{
    uint32_t kind = 0;
    if (!reader.U32(&kind))
        return false;
    kind &= kRValueKindMask;
    out->kind = kind;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return reader.F64(&out->real);
    case VALUE_STRING:
        return reader.Text(&out->text);
    case VALUE_ARRAY: {
        if (depth >= kSavedValueMaxDepth)
            return reader.Fail("arrays nested deeper than " + std::to_string(kSavedValueMaxDepth));
        int32_t count = 0;
        if (!reader.Count(&count, kLeastValueBytes, "array length"))
            return false;
        out->items.resize(static_cast<size_t>(count));
        for (SavedValue& item : out->items) {
            if (!ReadSavedValue(reader, &item, depth + 1))
                return false;
        }
        return true;
    }
    case VALUE_PTR: {
        // An address from another run means nothing here.
        uint64_t ignored = 0;
        return reader.U64(&ignored);
    }
    case VALUE_INT64:
    case VALUE_REF: {
        uint64_t payload = 0;
        if (!reader.U64(&payload))
            return false;
        out->i64 = static_cast<int64_t>(payload);
        return true;
    }
    case VALUE_INT32:
        return reader.S32(&out->i32);
    case VALUE_UNSET:
        return true;
    default:
        // Objects, methods, iterators and the rest have no payload, and
        // nothing of them survives a save.
        out->kind = VALUE_UNDEFINED;
        return true;
    }
}

} // namespace

void SaveWriter::S16(int16_t value)
{
    const RValue v = SavedIntegerValue(value);
    m_buffer->Write(BUFFER_S16, &v);
}

void SaveWriter::S32(int32_t value)
{
    const RValue v = SavedIntegerValue(value);
    m_buffer->Write(BUFFER_S32, &v);
}

void SaveWriter::U32(uint32_t value)
{
    const RValue v = SavedIntegerValue(value);
    m_buffer->Write(BUFFER_U32, &v);
}

void SaveWriter::U64(uint64_t value)
{
    const RValue v = SavedIntegerValue(static_cast<int64_t>(value));
    m_buffer->Write(BUFFER_U64, &v);
}

void SaveWriter::F32(float value)
{
    const RValue v = SavedNumberValue(value);
    m_buffer->Write(BUFFER_F32, &v);
}

void SaveWriter::F64(double value)
{
    const RValue v = SavedNumberValue(value);
    m_buffer->Write(BUFFER_F64, &v);
}

void SaveWriter::Text(const char* text) { m_buffer->WriteCString(text); }

SaveReader::SaveReader(IBuffer* buffer) : m_buffer(buffer)
{
    if (buffer != nullptr && buffer->m_type == BUFFER_WRAP)
        m_wrapBudget = buffer->m_size;
}

int64_t SaveReader::Remaining() const
{
    if (m_buffer == nullptr)
        return 0;
    if (m_buffer->m_type == BUFFER_WRAP)
        return m_wrapBudget;
    const int64_t left = static_cast<int64_t>(m_buffer->m_size) - m_buffer->m_cursor;
    return left > 0 ? left : 0;
}

int64_t SaveReader::Offset() const { return m_buffer != nullptr ? m_buffer->m_cursor : 0; }

bool SaveReader::Fail(const std::string& what)
{
    if (m_error.empty())
        m_error = what + " at offset " + std::to_string(Offset());
    return false;
}

bool SaveReader::ReadNumber(int32_t type, RValue* value)
{
    value->flags = 0;
    RValue_InitReal(value, 0.0);
    if (Failed())
        return false;
    const int32_t width = Buffer_TypeSize(type);
    if (m_buffer == nullptr || Remaining() < width || m_buffer->Read(type, value) != 0)
        return Fail("the save ends early");
    if (m_buffer->m_type == BUFFER_WRAP)
        m_wrapBudget -= width;
    return true;
}

bool SaveReader::S16(int16_t* out)
{
    RValue v;
    if (!ReadNumber(BUFFER_S16, &v))
        return false;
    *out = static_cast<int16_t>(SavedIntegerOf(&v));
    return true;
}

bool SaveReader::S32(int32_t* out)
{
    RValue v;
    if (!ReadNumber(BUFFER_S32, &v))
        return false;
    *out = static_cast<int32_t>(SavedIntegerOf(&v));
    return true;
}

bool SaveReader::U32(uint32_t* out)
{
    RValue v;
    if (!ReadNumber(BUFFER_U32, &v))
        return false;
    *out = static_cast<uint32_t>(SavedIntegerOf(&v));
    return true;
}

bool SaveReader::U64(uint64_t* out)
{
    RValue v;
    if (!ReadNumber(BUFFER_U64, &v))
        return false;
    *out = static_cast<uint64_t>(SavedIntegerOf(&v));
    return true;
}

bool SaveReader::F32(float* out)
{
    RValue v;
    if (!ReadNumber(BUFFER_F32, &v))
        return false;
    *out = static_cast<float>(SavedRealOf(&v));
    return true;
}

bool SaveReader::F64(double* out)
{
    RValue v;
    if (!ReadNumber(BUFFER_F64, &v))
        return false;
    *out = SavedRealOf(&v);
    return true;
}

bool SaveReader::Text(std::string* out)
{
    if (Failed())
        return false;
    if (m_buffer == nullptr || Remaining() < 1)
        return Fail("the save ends early");
    const int32_t start = m_buffer->m_cursor;
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, 0.0);
    const int32_t status = m_buffer->Read(BUFFER_STRING, &v);
    const bool isText = RValue_GetKind(&v) == VALUE_STRING;
    if (isText)
        *out = RValue_StringTextOrEmpty(&v);
    RValue_Release(&v);
    if (status != 0 || !isText)
        return Fail("the save ends early");
    // Without its ending zero the text ran to the end of the buffer.
    if (m_buffer->m_cursor > m_buffer->m_size || m_buffer->m_cursor < start)
        return Fail("a text without its end");
    if (m_buffer->m_type == BUFFER_WRAP) {
        m_wrapBudget -= static_cast<int64_t>(out->size()) + 1;
        if (m_wrapBudget < 0)
            return Fail("the save ends early");
    }
    return true;
}

bool SaveReader::Count(int32_t* out, int64_t bytesEach, const char* what)
{
    int32_t count = 0;
    if (!S32(&count))
        return false;
    if (count < 0)
        return Fail(std::string("negative ") + what + " " + std::to_string(count));
    if (static_cast<int64_t>(count) * bytesEach > Remaining())
        return Fail(std::string(what) + " " + std::to_string(count) + " larger than the bytes left");
    *out = count;
    return true;
}

void SavedValue_Write(SaveWriter& writer, const RValue* value) { WriteSavedValue(writer, value, 0); }

bool SavedValue_Read(SaveReader& reader, SavedValue* out) { return ReadSavedValue(reader, out, 0); }

void SavedValue_ToRValue(const SavedValue& saved, RValue* out, KZObjectBase* owner)
{
    out->flags = 0;
    switch (saved.kind) {
    case VALUE_REAL:
        RValue_InitReal(out, saved.real);
        return;
    case VALUE_BOOL:
        RValue_InitReal(out, saved.real);
        out->kind = VALUE_BOOL;
        return;
    case VALUE_STRING:
        RValue_InitStringCopy(out, saved.text.c_str());
        return;
    case VALUE_PTR:
        out->ptr = nullptr;
        out->kind = VALUE_PTR;
        return;
    case VALUE_INT64:
        RValue_InitInt64(out, saved.i64);
        return;
    case VALUE_REF:
        out->i64 = saved.i64;
        out->kind = VALUE_REF;
        return;
    case VALUE_INT32:
        out->i64 = 0;
        out->i32 = saved.i32;
        out->kind = VALUE_INT32;
        return;
    case VALUE_UNSET:
        RValue_InitUnset(out);
        return;
    case VALUE_ARRAY:
        break;
    default:
        out->i64 = 0;
        out->kind = VALUE_UNDEFINED;
        return;
    }
    ArrayRecord* record = ArrayRecord_Create();
    out->i64 = 0;
    out->arr = record;
    out->kind = VALUE_ARRAY;
    if (record == nullptr)
        return;
    GC_WriteBarrier(owner, record->thing);
    const auto count = static_cast<int32_t>(saved.items.size());
    if (count == 0)
        return;
    auto* items = static_cast<RValue*>(KAVO_ALLOC(static_cast<size_t>(count) * sizeof(RValue), true));
    if (items == nullptr)
        return;
    record->items = items;
    record->length = count;
    GCOwnerScope storing(record->thing);
    for (int32_t i = 0; i < count; ++i)
        SavedValue_ToRValue(saved.items[i], &items[i], record->thing);
}
