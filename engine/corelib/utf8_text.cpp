#include "engine/corelib/utf8_text.h"

#include <cstring>
#include <cwctype>

const char* Utf8_Next(const char* p)
{
    const int len = Utf8_CharLength(static_cast<unsigned char>(*p));
    ++p;
    // A malformed lead byte just before the terminator must not carry the
    // walk past it into memory the string does not own.
    for (int i = 1; i < len && *p != '\0'; ++i) ++p;
    return p;
}

const char* Utf8_Prev(const char* s, const char* p)
{
    const char* q = p - 1;
    while (q > s && Utf8_IsContinuation(static_cast<unsigned char>(*q))) --q;
    return q;
}

uint32_t Utf8_GetChar(const char*& cursor)
{
    const auto* p = reinterpret_cast<const unsigned char*>(cursor);
    const uint32_t b0 = p[0];
    const int len = Utf8_CharLength(static_cast<unsigned char>(b0));
    if (len == 1) {
        if (b0 != 0) ++cursor;
        return b0;
    }
    uint32_t tail[3] = {0, 0, 0};
    int taken = 1;
    for (; taken < len && p[taken] != 0; ++taken) tail[taken - 1] = p[taken] & 0x3Fu;
    cursor += taken;
    switch (len) {
    case 2: return ((b0 & 0x1Fu) << 6) | tail[0];
    case 3: return ((b0 & 0x0Fu) << 12) | (tail[0] << 6) | tail[1];
    default: return ((b0 & 0x07u) << 18) | (tail[0] << 12) | (tail[1] << 6) | tail[2];
    }
}

uint32_t Utf8_PeekChar(const char* p) { return Utf8_GetChar(p); }

void Utf8_PutChar(char*& writer, uint32_t c)
{
    auto put = [&writer](uint32_t byte) { *writer++ = static_cast<char>(byte & 0xFFu); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | ((c >> 6) & 0x1F));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | ((c >> 12) & 0x0F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | ((c >> 18) & 0x07));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Counts bytes and continuation bytes from p up to the terminator.
uint32_t CountTail(const unsigned char* p, uint32_t& continuations)
{
    uint32_t bytes = 0;
    for (; *p != 0; ++p, ++bytes) continuations += Utf8_IsContinuation(*p) ? 1 : 0;
    return bytes;
}

} // namespace

// The aligned 8-byte reads may look at bytes after the terminator inside the
// last word; they never cross a page, but the address sanitizer would flag
// them, so this one routine is exempt.
__attribute__((no_sanitize("address", "hwaddress")))
uint32_t Utf8_Length(const char* s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    uint64_t bytes = 0;
    uint64_t continuations = 0;
    while ((reinterpret_cast<uintptr_t>(p) & 7u) != 0) {
        if (*p == 0) return static_cast<uint32_t>(bytes - continuations);
        continuations += Utf8_IsContinuation(*p) ? 1 : 0;
        ++bytes;
        ++p;
    }
    for (;;) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if (((w - kOnes) & ~w & kHighs) != 0) break;
        const uint64_t marks = (~w >> 6) & (w >> 7) & kOnes;
        continuations += (marks * kOnes) >> 56;
        bytes += 8;
        p += 8;
    }
    uint32_t tailContinuations = 0;
    bytes += CountTail(p, tailContinuations);
    continuations += tailContinuations;
    return static_cast<uint32_t>(bytes - continuations);
}

int Utf8_CompareN(const char* a, const char* b, int n)
{
    do {
        const uint32_t ca = Utf8_GetChar(a);
        const uint32_t cb = Utf8_GetChar(b);
        if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
        if (ca == 0) return 0;
        --n;
    } while (n > 0);
    return 0;
}

namespace {

uint32_t LowerBmp(uint32_t c)
{
    return c < 0x10000 ? static_cast<uint32_t>(std::towlower(static_cast<wint_t>(c))) : c;
}

} // namespace

int Utf8_CompareNoCase(const char* a, const char* b)
{
    for (;;) {
        const uint32_t ca = Utf8_GetChar(a);
        const uint32_t cb = Utf8_GetChar(b);
        if (LowerBmp(ca) != LowerBmp(cb) || ca == 0) {
            return static_cast<int>(ca) - static_cast<int>(cb);
        }
    }
}

const char* Utf8_FindLast(const char* s, uint32_t c1, uint32_t c2)
{
    const char* q = s + std::strlen(s);
    while (q > s) {
        q = Utf8_Prev(s, q);
        const uint32_t c = Utf8_PeekChar(q);
        if (c == c1 || c == c2) return q;
    }
    return nullptr;
}

bool Utf8_IsWhitespace(const char* p)
{
    const uint32_t c = Utf8_PeekChar(p);
    if (c >= 0x9 && c <= 0xD) return true;
    if (c >= 0x2000 && c <= 0x200D) return true;
    switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x180E:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x2060:
    case 0x3000: case 0xFEFF:
        return true;
    default:
        return false;
    }
}
