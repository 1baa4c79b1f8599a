// The element operations of IBuffer: construction, the typed cursor reads
// and writes with alignment and wrapping, peeks, pokes, seeks, raw byte
// copies and resizing; and Buffer_Fast's single-byte forms.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "engine/platform/ibuffer.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"

namespace {

constexpr int32_t kStatusDone = 0;
constexpr int32_t kStatusUnknownType = -1;
constexpr int32_t kStatusNoRoom = -2;
constexpr int32_t kStatusNotFast = -4;

// The bytes of a value as a data type stores it.
struct ElementBytes {
    uint8_t fixed[8];
    std::string text;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
};

void PutLittle(uint8_t* out, uint64_t value, int32_t width)
{
    for (int32_t i = 0; i < width; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLittle(const uint8_t* in, int32_t width)
{
    uint64_t value = 0;
    for (int32_t i = 0; i < width; ++i)
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

// False for an unknown type or a string operand without text.
bool MakeElementBytes(int32_t type, const RValue* value, ElementBytes* out)
{
    out->bytes = out->fixed;
    switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_BOOL: {
        const int32_t v = type == BUFFER_BOOL ? (KZGB(value, 0) ? 1 : 0) : KZGI32(value, 0);
        PutLittle(out->fixed, static_cast<uint32_t>(v), 1);
        out->length = 1;
        return true;
    }
    case BUFFER_U16:
        PutLittle(out->fixed, KZGU32(value, 0), 2);
        out->length = 2;
        return true;
    case BUFFER_S16:
        PutLittle(out->fixed, static_cast<uint32_t>(KZGI32(value, 0)), 2);
        out->length = 2;
        return true;
    case BUFFER_U32:
        PutLittle(out->fixed, KZGU32(value, 0), 4);
        out->length = 4;
        return true;
    case BUFFER_S32:
        PutLittle(out->fixed, static_cast<uint32_t>(KZGI32(value, 0)), 4);
        out->length = 4;
        return true;
    case BUFFER_F16:
        PutLittle(out->fixed, Half_FromReal(KZGR(value, 0)), 2);
        out->length = 2;
        return true;
    case BUFFER_F32: {
        const float f = KZGF(value, 0);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutLittle(out->fixed, bits, 4);
        out->length = 4;
        return true;
    }
    case BUFFER_F64: {
        const double d = KZGR(value, 0);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        PutLittle(out->fixed, bits, 8);
        out->length = 8;
        return true;
    }
    case BUFFER_U64:
        PutLittle(out->fixed, static_cast<uint64_t>(RValue_ToInt64(value)), 8);
        out->length = 8;
        return true;
    case BUFFER_STRING:
    case BUFFER_TEXT: {
        if (RValue_GetKind(value) == VALUE_STRING && RValue_StringText(value) == nullptr)
            return false;
        out->text = KZGS(value, 0);
        if (type == BUFFER_STRING)
            out->text.push_back('\0');
        out->bytes = reinterpret_cast<const uint8_t*>(out->text.data());
        out->length = static_cast<int32_t>(std::min<size_t>(out->text.size(), INT32_MAX));
        return true;
    }
    default:
        return false;
    }
}

void SetNumber(RValue* value, int32_t type, const uint8_t* bytes)
{
    RValue_Release(value);
    switch (type) {
    case BUFFER_U8:
    case BUFFER_BOOL:
        RValue_InitInt(value, bytes[0]);
        break;
    case BUFFER_S8:
        RValue_InitInt(value, static_cast<int8_t>(bytes[0]));
        break;
    case BUFFER_U16:
        RValue_InitInt(value, static_cast<uint16_t>(GetLittle(bytes, 2)));
        break;
    case BUFFER_S16:
        RValue_InitInt(value, static_cast<int16_t>(GetLittle(bytes, 2)));
        break;
    case BUFFER_U32:
        RValue_InitInt64(value, static_cast<int64_t>(GetLittle(bytes, 4)));
        break;
    case BUFFER_S32:
        RValue_InitInt(value, static_cast<int32_t>(GetLittle(bytes, 4)));
        break;
    case BUFFER_F16:
        RValue_InitReal(value, Half_ToFloat(static_cast<uint16_t>(GetLittle(bytes, 2))));
        break;
    case BUFFER_F32: {
        const uint32_t bits = static_cast<uint32_t>(GetLittle(bytes, 4));
        float f;
        std::memcpy(&f, &bits, 4);
        RValue_InitReal(value, f);
        break;
    }
    case BUFFER_F64: {
        const uint64_t bits = GetLittle(bytes, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        RValue_InitReal(value, d);
        break;
    }
    case BUFFER_U64:
        RValue_InitInt64(value, static_cast<int64_t>(GetLittle(bytes, 8)));
        break;
    default:
        RValue_InitReal(value, 0.0);
        break;
    }
}

void ElementSetReal(RValue* value, double number)
{
    RValue_Release(value);
    RValue_InitReal(value, number);
}

void ElementSetText(RValue* value, const uint8_t* bytes, int32_t length)
{
    const std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(std::max(length, 0)));
    RValue_SetStringCopy(value, text.c_str());
}

// Bytes before the first 0 in [from, size).
int32_t TextLength(const uint8_t* data, int32_t from, int32_t size)
{
    const void* zero = std::memchr(data + from, 0, static_cast<size_t>(size - from));
    return zero != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - (data + from)) : size - from;
}

int32_t AlignmentFor(int32_t requested)
{
    int32_t alignment = 1;
    while (alignment < requested && alignment < 1024)
        alignment <<= 1;
    return alignment;
}

} // namespace

IBuffer::~IBuffer() { FreeStorage(); }

void IBuffer::FreeStorage()
{
    if (m_ownsStorage && m_storage != nullptr)
        Mem_Free(m_storage);
    m_storage = nullptr;
    m_data = nullptr;
    m_storageSize = 0;
    m_size = 0;
}

void IBuffer::Init(int32_t size, int32_t type, int32_t alignment)
{
    FreeStorage();
    m_alignment = AlignmentFor(alignment);
    m_type = type;
    m_size = std::max(size, 0);
    m_storageSize = static_cast<uint32_t>(m_size) + static_cast<uint32_t>(m_alignment);
    m_storage = static_cast<uint8_t*>(Mem_Alloc(m_storageSize, __FILE__, __LINE__, true));
    const uintptr_t address = reinterpret_cast<uintptr_t>(m_storage);
    m_data = reinterpret_cast<uint8_t*>((address + m_alignment - 1) & ~static_cast<uintptr_t>(m_alignment - 1));
    m_cursor = 0;
    m_usedSize = 0;
    m_wrapPhase = 0;
    m_useCount = 0;
    m_ownsStorage = true;
}

void IBuffer::InitWrap(void* memory, int32_t size, int32_t type, int32_t alignment, bool owns)
{
    FreeStorage();
    m_alignment = AlignmentFor(alignment);
    m_type = type;
    m_storage = static_cast<uint8_t*>(memory);
    m_data = m_storage;
    m_size = memory != nullptr ? std::max(size, 0) : 0;
    m_storageSize = static_cast<uint32_t>(m_size);
    m_cursor = 0;
    m_usedSize = 0;
    m_wrapPhase = 0;
    m_useCount = 0;
    m_ownsStorage = owns;
}

void IBuffer::InitEmpty()
{
    FreeStorage();
    m_alignment = 1;
    m_type = BUFFER_GROW;
    m_cursor = 0;
    m_usedSize = 0;
    m_wrapPhase = 0;
    m_useCount = 0;
    m_ownsStorage = true;
}

void IBuffer::RefreshUsed(int64_t end)
{
    m_usedSize = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(m_usedSize, end), m_size));
}

bool IBuffer::AlignCursor(bool forWrite)
{
    const int64_t a = m_alignment;
    int64_t cursor = ((static_cast<int64_t>(m_cursor) + m_wrapPhase + a - 1) & ~(a - 1)) - m_wrapPhase;
    if (cursor >= m_size) {
        if (m_type == BUFFER_WRAP) {
            // A ring of no bytes cannot take anything (and must not spin).
            if (m_size <= 0)
                return false;
            const int64_t turns = cursor / m_size;
            cursor -= turns * m_size;
            m_wrapPhase = static_cast<int32_t>((m_wrapPhase + (turns % a) * (m_size % a)) % a);
        } else if (!(forWrite && m_type == BUFFER_GROW) || cursor > INT32_MAX) {
            if (cursor <= INT32_MAX)
                m_cursor = static_cast<int32_t>(cursor);
            return false;
        }
    }
    m_cursor = static_cast<int32_t>(cursor);
    return true;
}

int32_t IBuffer::Write(int32_t type, const RValue* value)
{
    if (!AlignCursor(true))
        return kStatusNoRoom;
    if (type < BUFFER_U8 || type > BUFFER_TEXT)
        return kStatusUnknownType;
    ElementBytes element;
    if (!MakeElementBytes(type, value, &element))
        return kStatusUnknownType;
    const int64_t need = static_cast<int64_t>(m_cursor) + element.length;
    if (need > m_size) {
        if (m_type == BUFFER_GROW) {
            if (need > INT32_MAX)
                return kStatusNoRoom;
            int64_t grown = m_size == 0 ? 4 : static_cast<int64_t>(m_size) * 2;
            while (grown < need)
                grown *= 2;
            Resize(static_cast<int32_t>(std::min<int64_t>(grown, INT32_MAX)));
        } else if (m_type != BUFFER_WRAP) {
            return kStatusNoRoom;
        }
    }
    if (m_type == BUFFER_WRAP) {
        for (int32_t i = 0; i < element.length; ++i) {
            m_data[m_cursor] = element.bytes[i];
            RefreshUsed(static_cast<int64_t>(m_cursor) + 1);
            if (++m_cursor >= m_size) {
                m_cursor = 0;
                m_wrapPhase = (m_wrapPhase + m_size) % m_alignment;
            }
        }
        return kStatusDone;
    }
    std::memcpy(m_data + m_cursor, element.bytes, static_cast<size_t>(element.length));
    m_cursor += element.length;
    RefreshUsed(m_cursor);
    return kStatusDone;
}

int32_t IBuffer::Read(int32_t type, RValue* value)
{
    ElementSetReal(value, 0.0);
    if (!AlignCursor(false) || (m_type != BUFFER_WRAP && m_cursor >= m_size)) {
        ElementSetReal(value, -3.0);
        return kStatusUnknownType;
    }
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        const int32_t length = TextLength(m_data, m_cursor, m_size);
        ElementSetText(value, m_data + m_cursor, length);
        m_cursor = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_cursor) + length + 1, INT32_MAX));
        return kStatusDone;
    }
    const int32_t width = Buffer_TypeSize(type);
    if (width == 0)
        return kStatusUnknownType;
    uint8_t bytes[8];
    if (m_type == BUFFER_WRAP) {
        for (int32_t i = 0; i < width; ++i) {
            bytes[i] = m_data[m_cursor];
            if (++m_cursor >= m_size) {
                m_cursor = 0;
                m_wrapPhase = (m_wrapPhase + m_size) % m_alignment;
            }
        }
    } else {
        if (static_cast<int64_t>(m_cursor) + width > m_size) {
            ElementSetReal(value, -3.0);
            return kStatusUnknownType;
        }
        std::memcpy(bytes, m_data + m_cursor, static_cast<size_t>(width));
        m_cursor += width;
    }
    SetNumber(value, type, bytes);
    return kStatusDone;
}

void IBuffer::Peek(int32_t offset, int32_t type, RValue* value)
{
    if (offset < 0 || m_size <= 0)
        return;
    if (m_type == BUFFER_WRAP)
        offset %= m_size;
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        if (offset >= m_size)
            return;
        ElementSetText(value, m_data + offset, TextLength(m_data, offset, m_size));
        return;
    }
    const int32_t width = Buffer_TypeSize(type);
    if (width == 0) {
        ElementSetReal(value, 0.0);
        return;
    }
    uint8_t bytes[8];
    if (m_type == BUFFER_WRAP) {
        for (int32_t i = 0; i < width; ++i)
            bytes[i] = m_data[(static_cast<int64_t>(offset) + i) % m_size];
    } else {
        if (offset > m_size - width)
            return;
        std::memcpy(bytes, m_data + offset, static_cast<size_t>(width));
    }
    SetNumber(value, type, bytes);
}

void IBuffer::Poke(int32_t offset, int32_t type, const RValue* value)
{
    if (offset < 0 || type < BUFFER_U8 || type > BUFFER_TEXT || m_size <= 0)
        return;
    ElementBytes element;
    if (!MakeElementBytes(type, value, &element))
        return;
    if (m_type == BUFFER_WRAP) {
        offset %= m_size;
        for (int32_t i = 0; i < element.length; ++i) {
            const int32_t at = static_cast<int32_t>((static_cast<int64_t>(offset) + i) % m_size);
            m_data[at] = element.bytes[i];
        }
        RefreshUsed(static_cast<int64_t>(offset) + element.length);
        return;
    }
    if (static_cast<int64_t>(offset) > static_cast<int64_t>(m_size) - element.length)
        return;
    std::memcpy(m_data + offset, element.bytes, static_cast<size_t>(element.length));
    RefreshUsed(static_cast<int64_t>(offset) + element.length);
}

int32_t IBuffer::Seek(int32_t kind, int32_t offset)
{
    switch (kind) {
    case 0:
        m_cursor = std::max(0, offset);
        m_wrapPhase = 0;
        break;
    case 1: {
        int64_t cursor = static_cast<int64_t>(m_cursor) + offset;
        if (m_type == BUFFER_WRAP && m_size > 0) {
            const int64_t a = m_alignment;
            const int64_t step = m_size % a;
            if (cursor < 0) {
                const int64_t turns = (-cursor + m_size - 1) / m_size;
                cursor += turns * m_size;
                m_wrapPhase = static_cast<int32_t>(((m_wrapPhase - (turns % a) * step) % a + a) % a);
            } else if (cursor >= m_size) {
                const int64_t turns = cursor / m_size;
                cursor -= turns * m_size;
                m_wrapPhase = static_cast<int32_t>((m_wrapPhase + (turns % a) * step) % a);
            }
        }
        m_cursor = static_cast<int32_t>(std::clamp<int64_t>(cursor, 0, INT32_MAX));
        break;
    }
    case 2:
        m_cursor = m_size - std::min(m_size, std::max(0, offset));
        m_wrapPhase = 0;
        break;
    default:
        break;
    }
    return m_cursor;
}

int32_t IBuffer::WriteArray(int32_t type, const void* source, int32_t count)
{
    if (type != BUFFER_U8)
        return kStatusNotFast;
    if (count <= 0 || source == nullptr)
        return kStatusDone;
    const int64_t need = static_cast<int64_t>(m_cursor) + count;
    if (need > m_size) {
        if (m_type != BUFFER_GROW || need > INT32_MAX)
            return kStatusNoRoom;
        Resize(static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(2 * static_cast<int64_t>(m_size), need), INT32_MAX)));
    }
    std::memcpy(m_data + m_cursor, source, static_cast<size_t>(count));
    m_cursor += count;
    RefreshUsed(m_cursor);
    return kStatusDone;
}

int32_t IBuffer::WriteBytes(const void* source, int32_t elementSize, int32_t count)
{
    const int64_t total = static_cast<int64_t>(elementSize) * count;
    if (total <= 0 || source == nullptr) {
        RefreshUsed(m_cursor);
        return 0;
    }
    if (total > INT32_MAX)
        return 0;
    int64_t n = total;
    if (m_cursor < 0)
        m_cursor = 0;
    if (m_type == BUFFER_GROW && m_cursor + n > m_size) {
        if (m_cursor + n > INT32_MAX)
            return 0;
        Resize(static_cast<int32_t>(m_cursor + n));
    }
    if (m_size <= 0)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    if (m_type == BUFFER_WRAP) {
        m_cursor %= m_size;
        int64_t left = n;
        while (left > 0) {
            const int64_t piece = std::min<int64_t>(left, m_size - m_cursor);
            std::memcpy(m_data + m_cursor, bytes, static_cast<size_t>(piece));
            bytes += piece;
            left -= piece;
            RefreshUsed(static_cast<int64_t>(m_cursor) + piece);
            m_cursor = static_cast<int32_t>((m_cursor + piece) % m_size);
        }
        return static_cast<int32_t>(n);
    }
    if (m_cursor >= m_size)
        return 0;
    n = std::min<int64_t>(n, m_size - m_cursor);
    std::memcpy(m_data + m_cursor, bytes, static_cast<size_t>(n));
    m_cursor += static_cast<int32_t>(n);
    RefreshUsed(m_cursor);
    return static_cast<int32_t>(n);
}

int32_t IBuffer::ReadBytes(void* destination, int32_t elementSize, int32_t count)
{
    const int64_t total = static_cast<int64_t>(elementSize) * count;
    if (total <= 0 || destination == nullptr || m_size <= 0)
        return 0;
    if (m_cursor < 0)
        m_cursor = 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (m_type == BUFFER_WRAP) {
        const int64_t n = std::min<int64_t>(total, INT32_MAX);
        m_cursor %= m_size;
        int64_t left = n;
        while (left > 0) {
            const int64_t piece = std::min<int64_t>(left, m_size - m_cursor);
            std::memcpy(out, m_data + m_cursor, static_cast<size_t>(piece));
            out += piece;
            left -= piece;
            m_cursor = static_cast<int32_t>((m_cursor + piece) % m_size);
        }
        return static_cast<int32_t>(n);
    }
    if (m_cursor >= m_size)
        return 0;
    const int64_t n = std::min<int64_t>(total, m_size - m_cursor);
    std::memcpy(out, m_data + m_cursor, static_cast<size_t>(n));
    m_cursor += static_cast<int32_t>(n);
    return static_cast<int32_t>(n);
}

int32_t IBuffer::Resize(int32_t size)
{
    if (size < 0)
        return m_usedSize;
    const uint32_t storageSize = static_cast<uint32_t>(size) + static_cast<uint32_t>(m_alignment);
    uint8_t* storage = static_cast<uint8_t*>(Mem_Alloc(storageSize, __FILE__, __LINE__, true));
    if (storage == nullptr)
        return m_usedSize;
    const uintptr_t address = reinterpret_cast<uintptr_t>(storage);
    uint8_t* data = reinterpret_cast<uint8_t*>((address + m_alignment - 1) & ~static_cast<uintptr_t>(m_alignment - 1));
    if (m_data != nullptr)
        std::memcpy(data, m_data, static_cast<size_t>(std::min(m_size, size)));
    if (m_ownsStorage && m_storage != nullptr)
        Mem_Free(m_storage);
    m_storage = storage;
    m_storageSize = storageSize;
    m_data = data;
    m_size = size;
    m_ownsStorage = true;
    if (m_cursor >= size) {
        m_cursor = 0;
        m_wrapPhase = 0;
    }
    m_usedSize = std::min(std::max(m_usedSize, m_cursor), size);
    return m_usedSize;
}

void IBuffer::WriteCString(const char* text)
{
    RValue value;
    value.flags = 0;
    RValue_InitStringCopy(&value, text != nullptr ? text : "\x04");
    Write(BUFFER_STRING, &value);
    RValue_Release(&value);
}

char* IBuffer::ReadCString()
{
    RValue value;
    value.flags = 0;
    RValue_InitReal(&value, 0.0);
    char* copy = nullptr;
    if (Read(BUFFER_STRING, &value) == kStatusDone && RValue_GetKind(&value) == VALUE_STRING)
        copy = String_Duplicate(RValue_StringTextOrEmpty(&value));
    RValue_Release(&value);
    return copy;
}

int32_t Buffer_TypeSize(int32_t type)
{
    static constexpr int32_t kSizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
    return type >= 1 && type <= 13 ? kSizes[type] : 0;
}

int32_t Buffer_Fast::Write(int32_t type, const RValue* value)
{
    if (type != BUFFER_U8)
        return kStatusNotFast;
    if (m_cursor >= m_size)
        return kStatusNoRoom;
    m_data[m_cursor] = static_cast<uint8_t>(KZGI32(value, 0));
    if (m_cursor >= m_usedSize)
        m_usedSize = m_cursor + 1;
    ++m_cursor;
    return kStatusDone;
}

int32_t Buffer_Fast::Read(int32_t type, RValue* value)
{
    ElementSetReal(value, 0.0);
    if (type != BUFFER_U8)
        return kStatusNotFast;
    if (m_cursor >= m_size)
        return kStatusNoRoom;
    ElementSetReal(value, m_data[m_cursor++]);
    return kStatusDone;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* value)
{
    ElementSetReal(value, type == BUFFER_U8 && offset >= 0 && offset < m_size ? m_data[offset] : 0.0);
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const RValue* value)
{
    if (type != BUFFER_U8 || offset < 0 || offset >= m_size)
        return;
    m_data[offset] = static_cast<uint8_t>(KZGI32(value, 0));
    if (m_usedSize < offset + 1)
        m_usedSize = offset + 1;
}
