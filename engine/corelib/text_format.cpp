#include "engine/corelib/text_format.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/corelib/utf8_text.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_record.h"
#include "engine/runtime/strings.h"

namespace {

// Whether the bytes at p begin with the n bytes of piece (p is terminated, so
// a shorter remainder differs at its terminator).
bool StartsWith(const char* p, const char* piece, size_t n) { return std::strncmp(p, piece, n) == 0; }

// The placeholder "{i}" at p for some i below count: its index and length.
bool MatchPlaceholder(const char* p, size_t count, size_t* index, size_t* length)
{
    if (p[0] != '{' || p[1] < '0' || p[1] > '9')
        return false;
    // "{0}" is the only placeholder whose number starts with 0.
    if (p[1] == '0') {
        if (p[2] != '}' || count == 0)
            return false;
        *index = 0;
        *length = 3;
        return true;
    }
    size_t value = 0;
    const char* digit = p + 1;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        value = value * 10 + static_cast<size_t>(*digit - '0');
        if (value >= count)
            return false;  // also stops before the number can overflow
    }
    if (*digit != '}')
        return false;
    *index = value;
    *length = static_cast<size_t>(digit + 1 - p);
    return true;
}

const char* SetText(const RValue* element)
{
    return RValue_GetKind(element) == VALUE_STRING ? RValue_StringTextOrEmpty(element) : nullptr;
}

bool SetHoldsOnlyStrings(const ArrayRecord* set)
{
    if (set == nullptr || set->items == nullptr)
        return true;
    for (int32_t i = 0; i < set->length; ++i) {
        if (RValue_GetKind(&set->items[i]) != VALUE_STRING)
            return false;
    }
    return true;
}

int32_t SetLength(const ArrayRecord* set) { return set != nullptr && set->items != nullptr ? set->length : 0; }

} // namespace

const char* Text_NextChar(const char* p)
{
    const int length = Utf8_CharLength(static_cast<unsigned char>(*p));
    for (int i = 0; i < length && *p != '\0'; ++i)
        ++p;
    return p;
}

TextBuilder::~TextBuilder() { Mem_Free(m_data); }

TextBuilder::TextBuilder(TextBuilder&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_capacity(std::exchange(other.m_capacity, 0)),
      m_length(std::exchange(other.m_length, 0)),
      m_failed(std::exchange(other.m_failed, false))
{
}

TextBuilder& TextBuilder::operator=(TextBuilder&& other) noexcept
{
    if (this != &other) {
        Mem_Free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_length = std::exchange(other.m_length, 0);
        m_failed = std::exchange(other.m_failed, false);
    }
    return *this;
}

bool TextBuilder::Reserve(size_t n)
{
    if (m_failed)
        return false;
    if (n > kTextMaxLength - m_length) {
        // Longer than any string: reported as the failed request it would be
        // (the sum saturates rather than wrap).
        const size_t wanted = n > SIZE_MAX - m_length - 1 ? SIZE_MAX : m_length + n + 1;
        Mem_ReportAllocationFailure(wanted);
        m_failed = true;
        return false;
    }
    const size_t needed = m_length + n + 1;
    if (m_data != nullptr && needed <= m_capacity)
        return true;
    size_t capacity = m_capacity * 2;
    if (capacity < needed)
        capacity = needed;
    if (capacity > kTextMaxLength + 1)
        capacity = kTextMaxLength + 1;
    auto* data = static_cast<char*>(KAVO_REALLOC(m_data, capacity));
    if (data == nullptr) {
        m_failed = true;
        return false;
    }
    m_data = data;
    m_capacity = capacity;
    m_data[m_length] = '\0';
    return true;
}

void TextBuilder::Append(const char* bytes, size_t n)
{
    if (!Reserve(n))
        return;
    if (n != 0)
        std::memcpy(m_data + m_length, bytes, n);
    m_length += n;
    m_data[m_length] = '\0';
}

void TextBuilder::Append(const char* text)
{
    if (text != nullptr)
        Append(text, std::strlen(text));
}

void TextBuilder::AppendRepeated(char c, size_t n)
{
    if (!Reserve(n))
        return;
    std::memset(m_data + m_length, c, n);
    m_length += n;
    m_data[m_length] = '\0';
}

void TextBuilder::Cut(size_t n)
{
    m_length = n < m_length ? m_length - n : 0;
    if (m_data != nullptr)
        m_data[m_length] = '\0';
}

void TextBuilder::MoveInto(RValue* result)
{
    if (m_failed || m_data == nullptr) {
        RValue_SetStringCopy(result, "");
        return;
    }
    auto* record = static_cast<StringRecord*>(KAVO_ALLOC(sizeof(StringRecord), false));
    if (record == nullptr) {
        RValue_SetStringCopy(result, "");
        return;
    }
    // Give back the slack of the doubling, unless it is small.
    if (m_capacity - m_length > 64) {
        if (auto* shrunk = static_cast<char*>(KAVO_REALLOC(m_data, m_length + 1)); shrunk != nullptr)
            m_data = shrunk;
    }
    record->text = m_data;
    record->count = 1;
    record->length = static_cast<int32_t>(m_length);
    RValue_Release(result);
    result->str = record;
    result->flags = 0;
    result->kind = VALUE_STRING;
    m_data = nullptr;
    m_capacity = 0;
    m_length = 0;
}

TextBuilder String_FormatPlaceholders(const char* format, std::span<const char* const> args)
{
    TextBuilder out(128);
    if (format == nullptr)
        return out;
    const char* copied = format;  // end of the previous copy
    const char* p = format;
    while (*p != '\0') {
        size_t index = 0;
        size_t length = 0;
        if (MatchPlaceholder(p, args.size(), &index, &length)) {
            out.Append(copied, static_cast<size_t>(p - copied));
            out.Append(args[index]);
            p += length;
            copied = p;
        } else {
            p = Text_NextChar(p);
        }
        while (*p != '\0' && *p != '{')
            p = Text_NextChar(p);
    }
    out.Append(copied, static_cast<size_t>(p - copied));
    return out;
}

void String_ReplaceText(const char* source, const char* find, const char* replacement, bool all, char** output)
{
    if (source == nullptr)
        return;
    const size_t findLength = find != nullptr ? std::strlen(find) : 0;
    const size_t replacementLength = replacement != nullptr ? std::strlen(replacement) : 0;
    TextBuilder out(256);
    const char* copied = source;
    const char* p = source;
    if (findLength != 0) {
        while (*p != '\0') {
            if (StartsWith(p, find, findLength)) {
                out.Append(copied, static_cast<size_t>(p - copied));
                out.Append(replacement, replacementLength);
                p += findLength;
                copied = p;
                if (!all)
                    break;
            } else {
                p = Text_NextChar(p);
            }
        }
    }
    out.Append(copied);
    if (out.Failed()) {
        *output = nullptr;
        return;
    }
    // A copy of exactly the result's size; the working block goes with out.
    auto* text = static_cast<char*>(KAVO_ALLOC(out.Length() + 1, false));
    if (text != nullptr)
        std::memcpy(text, out.Text(), out.Length() + 1);
    *output = text;
}

int32_t String_TrimSetStart(const char* text, const ArrayRecord* set)
{
    if (!SetHoldsOnlyStrings(set))
        return -1;
    const char* p = text != nullptr ? text : "";
    const int32_t count = SetLength(set);
    for (bool moved = true; moved;) {
        moved = false;
        for (int32_t i = 0; i < count; ++i) {
            const char* piece = SetText(&set->items[i]);
            const size_t n = std::strlen(piece);
            if (n != 0 && StartsWith(p, piece, n)) {
                p += n;
                moved = true;
                break;
            }
        }
    }
    return static_cast<int32_t>(p - (text != nullptr ? text : p));
}

int32_t String_TrimSetEnd(const char* text, const ArrayRecord* set)
{
    if (!SetHoldsOnlyStrings(set))
        return -1;
    if (text == nullptr)
        return 0;
    size_t end = std::strlen(text);
    const int32_t count = SetLength(set);
    for (bool moved = true; moved;) {
        moved = false;
        for (int32_t i = 0; i < count; ++i) {
            const char* piece = SetText(&set->items[i]);
            const size_t n = std::strlen(piece);
            if (n != 0 && n <= end && std::memcmp(text + end - n, piece, n) == 0) {
                end -= n;
                moved = true;
                break;
            }
        }
    }
    return static_cast<int32_t>(end);
}
