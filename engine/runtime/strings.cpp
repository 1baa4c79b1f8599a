#include "engine/runtime/strings.h"

#include <cstring>

#include "engine/platform/mutex.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"

namespace {

// Text buffers carry the value code's source file as their allocation tag.
char* AllocText(size_t bytes) { return static_cast<char*>(KAVO_ALLOC(bytes, false)); }

StringRecord* NewRecord() { return static_cast<StringRecord*>(KAVO_ALLOC(sizeof(StringRecord), false)); }

void MakeStringValue(RValue* value, const char* text)
{
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
    StringRecord* record = NewRecord();
    if (record == nullptr)
        return;  // the allocator has reported; the value stays undefined
    StringRecord_InitCopy(record, text);
    value->str = record;
    value->kind = VALUE_STRING;
}

} // namespace

void RValue_MakeConstString(RValue* value, const char* literal)
{
    StringRecord* record = NewRecord();
    if (record == nullptr) {
        value->i64 = 0;
        value->kind = VALUE_UNDEFINED;
        return;
    }
    record->text = literal;
    record->count = 1;
    record->length = literal != nullptr
                         ? static_cast<int32_t>(std::strlen(literal) & 0x7FFFFFFF) | kStringConstantBit
                         : 0;
    value->str = record;
    value->kind = VALUE_STRING;
}

void RValue_SetStringCopy(RValue* value, const char* text)
{
    RValue_Release(value);
    MakeStringValue(value, text);
}

void RValue_InitStringCopy(RValue* value, const char* text) { MakeStringValue(value, text); }

void StringRecord_Release(StringRecord* record)
{
    if (record == nullptr)
        return;
    // The frees happen after the lock is left: Mem_Free takes a stripe lock,
    // which comes before the manager's lock in the lock order.
    char* ownedText = nullptr;
    bool last;
    {
        MutexLock lock(Mem_ManagerMutex());
        last = --record->count == 0;
        if (last) {
            if (!StringRecord_IsConstant(record))
                ownedText = const_cast<char*>(record->text);
            record->text = nullptr;
            record->length = 0;
        }
    }
    if (last) {
        Mem_Free(ownedText);
        Mem_Free(record);
    }
}

void StringRecord_InitBuffer(StringRecord* record, int32_t n)
{
    const int32_t length = n < 0 ? 0 : n;
    record->text = AllocText(static_cast<size_t>(length) + 1);
    record->count = 1;
    record->length = record->text != nullptr ? length : 0;
}

void StringRecord_InitCopy(StringRecord* record, const char* text)
{
    record->count = 1;
    record->text = nullptr;
    record->length = 0;
    if (text == nullptr)
        return;
    const size_t length = std::strlen(text);
    char* copy = AllocText(length + 1);
    if (copy == nullptr)
        return;
    std::memcpy(copy, text, length + 1);
    record->text = copy;
    record->length = static_cast<int32_t>(length & 0x7FFFFFFF);
}

char* String_Duplicate(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t bytes = std::strlen(text) + 1;
    char* copy = AllocText(bytes);
    if (copy != nullptr)
        std::memcpy(copy, text, bytes);
    return copy;
}

char* String_Concat(const char* a, const char* b)
{
    if (a == nullptr)
        return String_Duplicate(b);
    if (b == nullptr)
        return String_Duplicate(a);
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    char* joined = AllocText(lengthA + lengthB + 1);
    if (joined == nullptr)
        return nullptr;
    std::memcpy(joined, a, lengthA);
    std::memcpy(joined + lengthA, b, lengthB + 1);
    return joined;
}

int32_t String_BoundedLength(const char* bytes, int32_t n)
{
    if (bytes == nullptr || n <= 0)
        return 0;
    const void* nul = std::memchr(bytes, '\0', static_cast<size_t>(n));
    return nul != nullptr ? static_cast<int32_t>(static_cast<const char*>(nul) - bytes) : n;
}

const char* String_Empty() { return ""; }

char* IntToString(int32_t value, char* buffer, int32_t radix)
{
    // The C library's itoa: signed in base 10, the unsigned bit pattern in
    // any other base; a radix outside 2..36 gives an empty string.
    if (buffer == nullptr)
        return nullptr;
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    char digits[34];
    int used = 0;
    const bool negative = radix == 10 && value < 0;
    uint32_t rest = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        const uint32_t digit = rest % static_cast<uint32_t>(radix);
        digits[used++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        rest /= static_cast<uint32_t>(radix);
    } while (rest != 0);
    char* out = buffer;
    if (negative)
        *out++ = '-';
    while (used > 0)
        *out++ = digits[--used];
    *out = '\0';
    return buffer;
}
