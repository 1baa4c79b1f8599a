#include "engine/ds/ds_text_format.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/console.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/strings.h"

namespace {

// Every value record starts with its 4-byte kind.
constexpr int64_t kMinRecordBytes = 4;

void SetUndefined(RValue* value)
{
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

void WriteValueAt(ByteStream* stream, const RValue* value, int32_t depth)
{
    const uint32_t kind = RValue_GetKind(value);
    stream->WriteInt32(static_cast<int32_t>(kind));
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        stream->WriteDouble(value->real);
        break;
    case VALUE_STRING:
        stream->WriteString(RValue_StringText(value));
        break;
    case VALUE_ARRAY: {
        const ArrayRecord* record = value->arr;
        if (record == nullptr || record->length <= 0) {
            stream->WriteInt32(0);
            break;
        }
        if (depth >= kDsTextMaxDepth) {
            // Also what stops an array that holds itself.
            DebugConsole->Output("WriteValue: arrays nested deeper than %d written empty\n", kDsTextMaxDepth);
            stream->WriteInt32(0);
            break;
        }
        stream->WriteInt32(record->length);
        for (int32_t i = 0; i < record->length; ++i)
            WriteValueAt(stream, &record->items[i], depth + 1);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        stream->WriteInt64(value->i64);
        break;
    case VALUE_INT32:
        stream->WriteInt32(value->i32);
        break;
    case VALUE_UNDEFINED:
        break;
    default:
        DebugConsole->Output("Attempting to WriteValue for unsupported type %d\n", static_cast<int32_t>(value->kind));
        break;
    }
}

// Kinds a first-version record may carry with a zero payload and still be a
// sound value; the others (vectors, objects, accessors, iterators, unset,
// marked or unknown words) would hand a null pointer to whatever reads them.
bool KeepsZeroPayload(uint32_t kind)
{
    switch (kind) {
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF:
        return true;
    default:
        return false;
    }
}

// One reader for both building (out set) and checking (out null): the two
// can then never disagree on where a record ends.
class RecordReader {
public:
    RecordReader(ByteStream* stream, int32_t mode) : m_stream(stream), m_mode(mode) {}

    bool Value(RValue* out, int32_t depth)
    {
        if (out != nullptr) {
            RValue_Release(out);
            SetUndefined(out);
        }
        const auto kind = static_cast<uint32_t>(m_stream->ReadInt32());
        switch (m_mode) {
        case kDsTextModeLegacy:
            m_stream->ReadDouble();
            return String(out, "");
        case kDsTextModeFirst:
            return FirstVersionValue(out, kind, depth);
        default:
            return CurrentValue(out, kind, depth);
        }
    }

private:
    bool FirstVersionValue(RValue* out, uint32_t kind, int32_t depth)
    {
        switch (kind) {
        case VALUE_REAL:
            Real(out, kind);
            return true;
        case VALUE_STRING:
            return String(out, nullptr);
        case VALUE_ARRAY: {
            if (depth >= kDsTextMaxDepth)
                return false;
            const int32_t rows = m_stream->ReadInt32();
            return Array(out, rows, [&](RValue* row) { return CountedArray(row, depth + 1); });
        }
        default:
            if (out != nullptr && KeepsZeroPayload(kind))
                out->kind = kind;
            return true;
        }
    }

    bool CurrentValue(RValue* out, uint32_t kind, int32_t depth)
    {
        switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            Real(out, kind);
            return true;
        case VALUE_STRING:
            return String(out, "");
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF: {
            const int64_t payload = m_stream->ReadInt64();
            if (out != nullptr) {
                out->i64 = payload;
                out->kind = kind;
            }
            return true;
        }
        case VALUE_INT32: {
            const int32_t payload = m_stream->ReadInt32();
            if (out != nullptr) {
                out->i64 = 0;
                out->i32 = payload;
                out->kind = kind;
            }
            return true;
        }
        case VALUE_UNDEFINED:
            return true;
        case VALUE_ARRAY:
            return CurrentArray(out, depth);
        default:
            if (out != nullptr)
                DebugConsole->Output("Attempting to ReadValue for unsupported type %d\n", static_cast<int32_t>(kind));
            return true;
        }
    }

    bool CurrentArray(RValue* out, int32_t depth)
    {
        if (depth >= kDsTextMaxDepth)
            return false;
        const int32_t n = m_stream->ReadInt32();
        if (m_mode == kDsTextModeCurrent)
            return Array(out, n, [&](RValue* element) { return Value(element, depth + 1); });
        // The second version wrote a one-row array as 1 and its length, and
        // any other shape as rows.
        if (n == 1)
            return CountedArray(out, depth);
        return Array(out, n, [&](RValue* row) { return CountedArray(row, depth + 1); });
    }

    // An int32 count, then that many values.
    bool CountedArray(RValue* out, int32_t depth)
    {
        if (depth >= kDsTextMaxDepth)
            return false;
        const int32_t m = m_stream->ReadInt32();
        return Array(out, m, [&](RValue* element) { return Value(element, depth + 1); });
    }

    void Real(RValue* out, uint32_t kind)
    {
        const double real = m_stream->ReadDouble();
        if (out != nullptr) {
            out->real = real;
            out->kind = kind;
        }
    }

    // emptyText: the text a length of 0 gives (null: a string without text).
    bool String(RValue* out, const char* emptyText)
    {
        if (out == nullptr) {
            // As ReadString: a length past the end takes what remains.
            const int32_t n = m_stream->ReadInt32();
            if (n > 0)
                m_stream->SetPosition(m_stream->Position() + std::min(n, m_stream->Remaining()));
            return true;
        }
        char* text = m_stream->ReadString();
        RValue_InitStringCopy(out, text != nullptr ? text : emptyText);
        Mem_Free(text);
        return true;
    }

    // out becomes an array of count elements (each starting as the real 0),
    // filled by element; the array is the collector's current owner while
    // they are read.
    template <typename F>
    bool Array(RValue* out, int32_t count, F&& element)
    {
        if (!DsText_CountFits(m_stream, count, 1))
            return false;
        ArrayRecord* record = out != nullptr ? ArrayRecord_Create() : nullptr;
        if (record == nullptr) {
            for (int32_t i = 0; i < count; ++i) {
                if (!element(nullptr))
                    return false;
            }
            return true;
        }
        out->arr = record;
        out->kind = VALUE_ARRAY;
        // Recorded against the owner being stored into (or the global
        // object), so that the collector sees the new array referenced.
        KZObjectBase* owner = GC_TopOwner();
        GC_WriteBarrier(owner != nullptr ? owner : g_GlobalObject, record->thing);
        if (count == 0)
            return true;
        auto* items = static_cast<RValue*>(KAVO_ALLOC(static_cast<size_t>(count) * sizeof(RValue), true));
        if (items == nullptr)
            return false;
        record->items = items;
        record->length = count;
        GCOwnerScope storing(record->thing);
        for (int32_t i = 0; i < count; ++i) {
            if (!element(&items[i]))
                return false;
        }
        return true;
    }

    ByteStream* m_stream;
    int32_t m_mode;
};

int32_t HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool EndsField(char c) { return c == '\0' || c == ':' || c == ','; }

// A colon-form real: the digits give the double's bytes from the most
// significant down; missing digits are 0, digits past the 16th ignored.
const char* ColonReal(const char* p, RValue* out)
{
    uint64_t bits = 0;
    int32_t digits = 0;
    for (; !EndsField(*p); ++p) {
        if (digits < 16) {
            const int32_t digit = HexDigit(*p);
            bits |= static_cast<uint64_t>(digit < 0 ? 0 : digit) << (60 - 4 * digits);
            ++digits;
        }
    }
    double real;
    std::memcpy(&real, &bits, sizeof real);
    out->real = real;
    out->flags = 0;
    out->kind = VALUE_REAL;
    return p;
}

// A colon-form string: hex pairs, an odd last digit dropped.
const char* ColonString(const char* p, RValue* out)
{
    const char* start = p;
    while (!EndsField(*p))
        ++p;
    const size_t bytes = static_cast<size_t>(p - start) / 2;
    auto* text = static_cast<char*>(KAVO_ALLOC(bytes + 1, true));
    if (text != nullptr) {
        for (size_t i = 0; i < bytes; ++i) {
            const int32_t high = HexDigit(start[2 * i]);
            const int32_t low = HexDigit(start[2 * i + 1]);
            text[i] = static_cast<char>((high < 0 ? 0 : high) << 4 | (low < 0 ? 0 : low));
        }
    }
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    RValue_InitStringCopy(out, text != nullptr ? text : "");
    Mem_Free(text);
    return p;
}

} // namespace

void WriteValue(ByteStream* stream, const RValue* value) { WriteValueAt(stream, value, 0); }

bool ReadValue(RValue* value, ByteStream* stream, int32_t mode)
{
    RecordReader reader(stream, mode);
    if (reader.Value(value, 0))
        return true;
    RValue_Release(value);
    SetUndefined(value);
    return false;
}

int32_t DsText_ModeForHeader(int32_t header, int32_t base, bool legacy)
{
    const int64_t version = static_cast<int64_t>(header) - base;
    if (version < 1 || version > 3)
        return -1;
    if (legacy)
        return kDsTextModeLegacy;
    constexpr int32_t kModes[] = {0, kDsTextModeFirst, kDsTextModeSecond, kDsTextModeCurrent};
    return kModes[version];
}

bool DsText_CountFits(const ByteStream* stream, int64_t count, int64_t perItem)
{
    return count >= 0 && count * perItem * kMinRecordBytes <= stream->Remaining();
}

bool DsText_CheckValues(ByteStream* stream, int32_t mode, int64_t count)
{
    const int32_t start = stream->Position();
    RecordReader reader(stream, mode);
    bool fine = true;
    for (int64_t i = 0; i < count && fine; ++i)
        fine = reader.Value(nullptr, 0);
    stream->SetPosition(start);
    return fine;
}

bool DsText_NextIsCollectable(ByteStream* stream, int32_t mode)
{
    if (mode == kDsTextModeLegacy)
        return false;
    const int32_t start = stream->Position();
    const int32_t kind = stream->ReadInt32();
    stream->SetPosition(start);
    return kind == VALUE_ARRAY;
}

void DsText_SetResult(RValue* result, const ByteStream* stream)
{
    char* hex = stream->ToHex();
    RValue_SetStringCopy(result, hex != nullptr ? hex : "");
    Mem_Free(hex);
}

void DsText_ReadColonForm(const char* text, DsColonVisit visit, void* context)
{
    if (text == nullptr)
        return;
    const char* p = text;
    while (*p != '\0') {
        const auto flag = static_cast<unsigned char>(*p++);
        if (*p == ':')
            ++p;
        RValue key;
        RValue value;
        p = (flag & 1) != 0 ? ColonString(p, &key) : ColonReal(p, &key);
        if (*p == ':')
            ++p;
        p = (flag & 2) != 0 ? ColonString(p, &value) : ColonReal(p, &value);
        visit(context, &key, &value);
        RValue_Release(&key);
        RValue_Release(&value);
        // Anything after the value up to the next entry is not part of it.
        while (*p != '\0' && *p != ',')
            ++p;
        if (*p == ',')
            ++p;
    }
}
