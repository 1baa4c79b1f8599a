#include "engine/corelib/string_search.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <initializer_list>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <string_view>

#include "engine/corelib/math_family.h"
#include "engine/corelib/utf8_text.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"
#include "engine/runtime/runtime_error.h"

StringOffsetRange String_OffsetRange(int64_t pos, int64_t c, int64_t n)
{
    const int64_t offset = pos > 0 ? pos - 1 : pos;
    const int64_t start = offset >= 0 ? std::min(offset, n) : std::max(offset + n, int64_t{0});
    if (c >= 0)
        return {start, std::min(c, n - start), false};
    return {start, std::min(-c, start + 1), true};
}

namespace {

// A record's length field holds at most this many bytes.
constexpr size_t kMaxRecordBytes = 0x7FFFFFFE;

struct MemFree {
    void operator()(char* block) const { Mem_Free(block); }
};
using TextBuffer = std::unique_ptr<char, MemFree>;

// The result becomes a new string record of exactly n bytes (plus the
// terminator, written here); returns its bytes for the caller to fill, or
// null after the memory manager has reported the failure.
char* NewResultText(RValue* result, size_t n)
{
    if (n > kMaxRecordBytes) {
        // No record can hold the text: reported as the failed request it
        // would be, with the totals like any other.
        Mem_ReportAllocationFailure(n + 1);
        return nullptr;
    }
    auto* record = static_cast<StringRecord*>(KAVO_ALLOC(sizeof(StringRecord), false));
    if (record == nullptr)
        return nullptr;
    StringRecord_InitBuffer(record, static_cast<int32_t>(n));
    if (record->text == nullptr) {
        Mem_Free(record);
        return nullptr;
    }
    auto* text = const_cast<char*>(record->text);
    text[n] = '\0';
    RValue_Release(result);
    result->flags = 0;
    result->str = record;
    result->kind = VALUE_STRING;
    return text;
}

// The result becomes the pieces one after another.
void SetResultPieces(RValue* result, std::initializer_list<std::string_view> pieces)
{
    size_t total = 0;
    for (std::string_view piece : pieces)
        total += piece.size();
    char* out = NewResultText(result, total);
    if (out == nullptr)
        return;
    for (std::string_view piece : pieces) {
        if (!piece.empty())
            std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    }
}

void SetResultEmpty(RValue* result) { SetResultPieces(result, {}); }

void SetResultReal(RValue* result, double value)
{
    RValue_Release(result);
    result->flags = 0;
    result->kind = VALUE_REAL;
    result->real = value;
}

std::string_view Between(const char* first, const char* end)
{
    return {first, static_cast<size_t>(end - first)};
}

// Steps over up to count characters, stopping at the terminator.
const char* StepOver(const char* p, int64_t count)
{
    for (; count > 0 && *p != '\0'; --count)
        p = Utf8_Next(p);
    return p;
}

// The index convention: the character reached after max(pos - 1, 0) steps;
// null when the terminator comes before the position (the terminator itself
// is reached when the steps end exactly on it).
const char* StepToIndex(const char* s, int64_t pos, int64_t* reached = nullptr)
{
    const int64_t steps = std::max(pos - 1, int64_t{0});
    const char* p = s;
    for (int64_t i = 0; i < steps; ++i) {
        if (*p == '\0') {
            if (reached != nullptr)
                *reached = i;
            return nullptr;
        }
        p = Utf8_Next(p);
    }
    if (reached != nullptr)
        *reached = steps;
    return p;
}

// Searches forward from p (whose 1-based position is counter) for the first
// character start at which sub matches, while sub still fits in bytes.
int64_t SearchForward(const char* s, const char* p, int64_t counter, const char* sub)
{
    const size_t length = std::strlen(s);
    const size_t subLength = std::strlen(sub);
    for (;;) {
        if (static_cast<size_t>(p - s) + subLength > length)
            return 0;
        if (std::strncmp(p, sub, subLength) == 0)
            return counter;
        if (*p == '\0')
            return 0;
        p = Utf8_Next(p);
        ++counter;
    }
}

// Searches backward from p (position counter) down to the first character.
int64_t SearchBackward(const char* s, const char* p, int64_t counter, const char* sub)
{
    const size_t subLength = std::strlen(sub);
    for (;;) {
        if (std::strncmp(p, sub, subLength) == 0)
            return counter;
        if (p == s)
            return 0;
        p = Utf8_Prev(s, p);
        --counter;
    }
}

// --- measuring and indexing ---

void F_StringLength(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetResultReal(result, Utf8_Length(KZGS(args, 0)));
}

void F_StringByteLength(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetResultReal(result, static_cast<double>(std::strlen(KZGS(args, 0))));
}

void F_StringByteAt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = KZGS(args, 0);
    const int64_t pos = KZGI32(args, 1);
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    int64_t i = std::max(pos - 1, int64_t{0});
    if (i >= length)
        i = length - 1;
    // An empty text has no last byte: its terminator answers.
    SetResultReal(result, i < 0 ? 0.0 : static_cast<unsigned char>(text[i]));
}

void F_StringSetByteAt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    TextBuffer copy(String_Duplicate(KZGS(args, 0)));
    const int64_t pos = KZGI32(args, 1);
    const int32_t byte = KZGI32(args, 2);
    if (copy == nullptr)
        return;
    const int64_t length = static_cast<int64_t>(std::strlen(copy.get()));
    const bool inside = pos - 1 >= 0 && pos - 1 < length;
    if (inside)
        copy.get()[pos - 1] = static_cast<char>(byte & 0xFF);
    // The copy is the result even when the position is refused; set it first
    // because the report may leave this handler.
    RValue_SetStringCopy(result, copy.get());
    if (!inside)
        ReportRuntimeError("string_set_byte_at : index beyond end of string");
}

void F_StringCharAt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = KZGS(args, 0);
    const char* p = StepToIndex(text, KZGI32(args, 1));
    if (p == nullptr || *p == '\0') {
        SetResultEmpty(result);
        return;
    }
    SetResultPieces(result, {Between(p, Utf8_Next(p))});
}

void F_StringOrdAt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = KZGS(args, 0);
    const char* p = StepToIndex(text, KZGI32(args, 1));
    SetResultReal(result, p == nullptr ? -1.0 : static_cast<double>(Utf8_PeekChar(p)));
}

// --- cutting and joining ---

void F_StringCopy(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = KZGS(args, 0);
    const int64_t pos = KZGI32(args, 1);
    const int64_t count = KZGI32(args, 2);
    const char* first = StepToIndex(text, pos);
    if (first == nullptr) {
        SetResultEmpty(result);
        return;
    }
    SetResultPieces(result, {Between(first, StepOver(first, count))});
}

void F_StringDelete(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = KZGS(args, 0);
    const int64_t pos = KZGI32(args, 1);
    const int64_t count = KZGI32(args, 2);
    const StringOffsetRange range = String_OffsetRange(pos, count, Utf8_Length(text));
    const int64_t runFirst = range.downwards ? range.start - range.count + 1 : range.start;
    const char* runStart = text;
    for (int64_t i = 0; i < runFirst; ++i) {
        if (*runStart == '\0') {
            SetResultPieces(result, {text});
            return;
        }
        runStart = Utf8_Next(runStart);
    }
    const char* runEnd = StepOver(runStart, range.count);
    SetResultPieces(result, {Between(text, runStart), runEnd});
}

void F_StringInsert(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* sub = KZGS(args, 0);
    const char* text = KZGS(args, 1);
    const int64_t pos = KZGI32(args, 2);
    const char* at = StepOver(text, std::max(pos - 1, int64_t{0}));
    SetResultPieces(result, {Between(text, at), sub, at});
}

void F_StringRepeat(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = KZGS(args, 0);
    const int64_t count = KZGI32(args, 1);
    const size_t length = std::strlen(text);
    if (count <= 0 || length == 0) {
        SetResultEmpty(result);
        return;
    }
    // Both factors are below 2^31, so the product cannot wrap.
    const size_t total = static_cast<size_t>(count) * length;
    char* out = NewResultText(result, total);
    if (out == nullptr) {
        SetResultEmpty(result);
        return;
    }
    // Doubling the filled part keeps the copies few for short texts.
    std::memcpy(out, text, length);
    for (size_t filled = length; filled < total;) {
        const size_t piece = std::min(filled, total - filled);
        std::memcpy(out + filled, out, piece);
        filled += piece;
    }
}

// --- searching ---

void F_StringPos(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* sub = KZGS(args, 0);
    const char* text = KZGS(args, 1);
    SetResultReal(result, static_cast<double>(SearchForward(text, text, 1, sub)));
}

void F_StringPosExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* sub = KZGS(args, 0);
    const char* text = KZGS(args, 1);
    const int64_t startPos = KZGI32(args, 2);
    if (startPos < 0) {
        SetResultReal(result, 0.0);
        return;
    }
    int64_t steps = 0;
    const char* p = StepToIndex(text, startPos, &steps);
    if (p == nullptr)
        p = text + std::strlen(text);  // past the end: just after the last character
    SetResultReal(result, static_cast<double>(SearchForward(text, p, steps + 1, sub)));
}

void F_StringLastPos(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* sub = KZGS(args, 0);
    const char* text = KZGS(args, 1);
    const size_t length = std::strlen(text);
    if (std::strlen(sub) > length || length == 0) {
        SetResultReal(result, 0.0);
        return;
    }
    const char* last = Utf8_Prev(text, text + length);
    SetResultReal(result, static_cast<double>(SearchBackward(text, last, Utf8_Length(text), sub)));
}

void F_StringLastPosExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* sub = KZGS(args, 0);
    const char* text = KZGS(args, 1);
    const int64_t startPos = KZGI32(args, 2);
    if (startPos <= 0) {
        SetResultReal(result, 0.0);
        return;
    }
    int64_t steps = 0;
    const char* p = StepToIndex(text, startPos, &steps);
    if (p == nullptr)
        p = text + std::strlen(text);
    SetResultReal(result, static_cast<double>(SearchBackward(text, p, steps + 1, sub)));
}

void F_StringCount(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* sub = KZGS(args, 0);
    const char* text = KZGS(args, 1);
    const size_t subLength = std::strlen(sub);
    int64_t found = 0;
    for (const char* p = text; *p != '\0'; p = Utf8_Next(p))
        found += std::strncmp(p, sub, subLength) == 0 ? 1 : 0;
    SetResultReal(result, static_cast<double>(found));
}

void F_StringStartsWith(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string_view text = KZGS(args, 0);
    const std::string_view sub = KZGS(args, 1);
    RValue_AssignBool(result, text.starts_with(sub));
}

void F_StringEndsWith(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string_view text = KZGS(args, 0);
    const std::string_view sub = KZGS(args, 1);
    RValue_AssignBool(result, text.ends_with(sub));
}

// --- case mapping and filtering ---

// The user's locale when its text is UTF-8, otherwise "C.UTF-8" (the case
// mapping decodes UTF-8 whatever the locale says); made once. Null when
// neither can be made: the thread's locale then stays in force.
locale_t CaseLocale()
{
    static const locale_t s_locale = [] {
        locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        if (user != nullptr) {
            const char* codeset = nl_langinfo_l(CODESET, user);
            if (codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
                return user;
            freelocale(user);
        }
        return newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    }();
    return s_locale;
}

// Switches only this thread's locale (other threads keep theirs, unlike a
// process-wide setlocale) and puts the previous one back.
class ThreadLocaleScope {
public:
    explicit ThreadLocaleScope(locale_t locale) : m_previous(locale != nullptr ? uselocale(locale) : nullptr) {}
    ~ThreadLocaleScope()
    {
        if (m_previous != nullptr)
            uselocale(m_previous);
    }
    ThreadLocaleScope(const ThreadLocaleScope&) = delete;
    ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

private:
    locale_t m_previous;
};

void MapCase(RValue* result, const char* text, bool toLower)
{
    // A character may grow to three bytes (an ASCII letter mapped outside
    // ASCII); nothing grows beyond that.
    const size_t length = std::strlen(text);
    TextBuffer buffer(static_cast<char*>(KAVO_ALLOC(length * 3 + 4, false)));
    if (buffer == nullptr)
        return;
    char* out = buffer.get();
    {
        ThreadLocaleScope scope(CaseLocale());
        for (const char* p = text; *p != '\0';) {
            uint32_t c = Utf8_GetChar(p);
            if (c < 0x10000) {
                const auto wide = static_cast<wint_t>(c);
                if (toLower && std::iswupper(wide))
                    c = static_cast<uint32_t>(std::towlower(wide));
                else if (!toLower && std::iswlower(wide))
                    c = static_cast<uint32_t>(std::towupper(wide));
            }
            Utf8_PutChar(out, c);
        }
    }
    *out = '\0';
    // A decoded 0 (an overlong form) ends the text, as it would anywhere.
    SetResultPieces(result, {std::string_view(buffer.get())});
}

void F_StringLower(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    MapCase(result, KZGS(args, 0), true);
}

void F_StringUpper(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    MapCase(result, KZGS(args, 0), false);
}

// The "C" locale's classes, fixed whatever locale is in force.
bool IsAsciiLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool IsAsciiDigit(unsigned char b) { return b >= '0' && b <= '9'; }
bool IsAsciiLetterOrDigit(unsigned char b) { return IsAsciiLetter(b) || IsAsciiDigit(b); }

void KeepCharacters(RValue* result, const char* text, bool (*keep)(unsigned char))
{
    TextBuffer buffer(static_cast<char*>(KAVO_ALLOC(std::strlen(text) + 1, false)));
    if (buffer == nullptr)
        return;
    char* out = buffer.get();
    for (const char* p = text; *p != '\0';) {
        const char* next = Utf8_Next(p);
        // Only one-byte characters can pass: no lead byte of a longer one is
        // below 0x80.
        if (keep(static_cast<unsigned char>(*p))) {
            std::memcpy(out, p, static_cast<size_t>(next - p));
            out += next - p;
        }
        p = next;
    }
    SetResultPieces(result, {Between(buffer.get(), out)});
}

void F_StringLetters(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    KeepCharacters(result, KZGS(args, 0), IsAsciiLetter);
}

void F_StringDigits(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    KeepCharacters(result, KZGS(args, 0), IsAsciiDigit);
}

void F_StringLettersdigits(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    KeepCharacters(result, KZGS(args, 0), IsAsciiLetterOrDigit);
}

void F_StringHashToNewline(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = KZGS(args, 0);
    TextBuffer buffer(static_cast<char*>(KAVO_ALLOC(std::strlen(text) * 2 + 1, false)));
    if (buffer == nullptr)
        return;
    char* out = buffer.get();
    bool escaped = false;
    for (const char* p = text; *p != '\0';) {
        const char* next = Utf8_Next(p);
        if (*p == '#') {
            if (escaped) {
                out[-1] = '#';  // the backslash written just before gives way
            } else {
                *out++ = '\r';
                *out++ = '\n';
            }
            escaped = false;
        } else {
            std::memcpy(out, p, static_cast<size_t>(next - p));
            out += next - p;
            escaped = *p == '\\';
        }
        p = next;
    }
    SetResultPieces(result, {Between(buffer.get(), out)});
}

constexpr BuiltinBinding kBindings[] = {
    {"string_length", F_StringLength},
    {"string_pos", F_StringPos},
    {"string_pos_ext", F_StringPosExt},
    {"string_last_pos", F_StringLastPos},
    {"string_last_pos_ext", F_StringLastPosExt},
    {"string_copy", F_StringCopy},
    {"string_char_at", F_StringCharAt},
    {"string_ord_at", F_StringOrdAt},
    {"string_byte_length", F_StringByteLength},
    {"string_byte_at", F_StringByteAt},
    {"string_set_byte_at", F_StringSetByteAt},
    {"string_delete", F_StringDelete},
    {"string_insert", F_StringInsert},
    {"string_lower", F_StringLower},
    {"string_upper", F_StringUpper},
    {"string_repeat", F_StringRepeat},
    {"string_letters", F_StringLetters},
    {"string_digits", F_StringDigits},
    {"string_lettersdigits", F_StringLettersdigits},
    {"string_count", F_StringCount},
    {"string_hash_to_newline", F_StringHashToNewline},
    {"string_starts_with", F_StringStartsWith},
    {"string_ends_with", F_StringEndsWith},
};

} // namespace

BuiltinBindings StringSearch_Bindings() { return kBindings; }
