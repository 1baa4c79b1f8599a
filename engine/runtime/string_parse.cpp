#include "engine/runtime/string_parse.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <system_error>

namespace {

// Powers of ten that a double holds exactly: a mantissa of at most 53 bits
// scaled by one of them is rounded once, so the product or quotient is the
// correctly rounded value of the text.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int32_t kMaxExactPower = 22;
constexpr uint64_t kMaxExactMantissa = uint64_t{1} << 53;
// Texts of at most this many characters after the blanks (sign, digits,
// point, exponent and whatever follows) may be read without from_chars.
constexpr size_t kShortTextLength = 16;

bool IsDecimalDigit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

// The white space that strtod skips in the "C" locale: space and 9 to 13.
bool IsCSpace(char c) { return c == ' ' || static_cast<unsigned>(c - '\t') <= static_cast<unsigned>('\r' - '\t'); }

[[gnu::noinline]] double ReadRealWithCLibrary(const char* text, const char** end)
{
    char* stop = nullptr;
    const double value = std::strtod(text, &stop);
    if (end != nullptr)
        *end = stop;
    return value;
}

// A loop rather than strncmp: with a literal prefix it folds to a few
// compares, and every number read passes through one.
bool HasPrefix(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++prefix, ++text) {
        if (*text != *prefix)
            return false;
    }
    return true;
}

// The integer readers share their prefix rule; strtoll saturates at the
// 64-bit range, which the 32-bit reader narrows further.
bool ParsePrefixedInteger(const char* text, long long* out)
{
    *out = 0;
    if (text == nullptr)
        return false;
    int base = 10;
    const char* start = text;
    if (HasPrefix(text, "0b")) {
        base = 2;
        start = text + 2;
    } else if (HasPrefix(text, "0x")) {
        base = 16;
        start = text + 2;
    }
    char* end = nullptr;
    *out = std::strtoll(start, &end, base);
    return end != start;
}

// Eight ASCII digits at text, loaded as one little-endian word: each byte
// is 0x30 to 0x39 exactly when its high nibble is 3 and adding 6 does not
// carry into it.
bool AreEightDigits(uint64_t word)
{
    return ((word & 0xF0F0F0F0F0F0F0F0ull) | (((word + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
           0x3333333333333333ull;
}

// The value of eight ASCII digits loaded as above, in three multiplications:
// pairs of digits, then pairs of pairs, then the two halves.
uint32_t EightDigitsValue(uint64_t word)
{
    word -= 0x3030303030303030ull;
    word = (word * 10) + (word >> 8);
    word = (((word & 0x000000FF000000FFull) * 0x000F424000000064ull) +
            (((word >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
           32;
    return static_cast<uint32_t>(word);
}

uint64_t LoadDigitWord(const char* at)
{
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Appends the digits at q (up to last) to mantissa, eight at a time while
// eight remain, and returns where they end.
[[gnu::always_inline]] inline const char* ReadDigitRun(const char* q, const char* last, uint64_t* mantissa)
{
    uint64_t m = *mantissa;
    while (last - q >= 8) {
        const uint64_t word = LoadDigitWord(q);
        if (!AreEightDigits(word))
            break;
        m = m * 100000000 + EightDigitsValue(word);
        q += 8;
    }
    for (; IsDecimalDigit(*q); ++q)
        m = m * 10 + static_cast<uint64_t>(*q - '0');
    *mantissa = m;
    return q;
}

// Reads a short plain decimal text (a whole number, a few decimals, a small
// exponent) that ends at last, on its own; false when the text needs the
// general reader. With at most 16 characters the digits fit in 64 bits and
// the exponent cannot wrap. A mantissa of at most 53 bits scaled once by an
// exact power of ten is rounded once, so the result is the correctly
// rounded value of the text, as strtod gives.
[[gnu::always_inline]] inline bool ReadShortDecimal(const char* digits, const char* last, double* magnitude,
                                                     const char** end)
{
    uint64_t mantissa = 0;
    const char* q = ReadDigitRun(digits, last, &mantissa);
    int64_t scale = 0;
    if (*q == '.') {
        const char* const fraction = q + 1;
        q = ReadDigitRun(fraction, last, &mantissa);
        scale = fraction - q;
    }
    if (*q == 'e' || *q == 'E') {
        const char* r = q + 1;
        const bool negativeExponent = *r == '-';
        if (*r == '-' || *r == '+')
            ++r;
        if (IsDecimalDigit(*r)) {
            int64_t exponent = 0;
            for (; IsDecimalDigit(*r); ++r)
                exponent = exponent * 10 + (*r - '0');
            scale += negativeExponent ? -exponent : exponent;
            q = r;
        }
    }
    if (mantissa > kMaxExactMantissa || scale < -kMaxExactPower || scale > kMaxExactPower)
        return false;
    const auto m = static_cast<double>(mantissa);
    *magnitude = scale < 0 ? m / kExactPowersOfTen[-scale] : m * kExactPowersOfTen[scale];
    *end = q;
    return true;
}

// String_ReadReal's body, kept here so that String_ParseNumber, the hot
// caller, reads without one more call.
[[gnu::always_inline]] inline double ReadReal(const char* text, const char** end)
{
    const char* p = text;
    while (IsCSpace(*p))
        ++p;
    // Past the blanks strtod's decimal form is what from_chars reads, bar a
    // "+" sign, and it rounds as correctly. A "+", hexadecimal digits,
    // "inf", "nan" and texts that read nothing are left to the C library,
    // and so are values out of range, for which from_chars gives no value.
    const bool negative = *p == '-';
    const double sign = negative ? -1.0 : 1.0;
    const char* digits = p + (negative ? 1 : 0);
    const bool decimal = IsDecimalDigit(digits[0]) ? !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
                                                   : digits[0] == '.' && IsDecimalDigit(digits[1]);
    if (!decimal)
        return ReadRealWithCLibrary(text, end);
    const size_t length = std::strlen(p);
    double value = 0.0;
    const char* stop = nullptr;
    if (length <= kShortTextLength && ReadShortDecimal(digits, p + length, &value, &stop)) {
        // Multiplying by the sign keeps the zero's sign and costs no branch
        // on signs that come in no order.
        value *= sign;
    } else {
        const std::from_chars_result read = std::from_chars(p, p + length, value);
        if (read.ec != std::errc())
            return ReadRealWithCLibrary(text, end);
        stop = read.ptr;
    }
    if (end != nullptr)
        *end = stop;
    return value;
}

} // namespace

double String_ReadReal(const char* text, const char** end) { return ReadReal(text, end); }

bool String_ParseNumber(const char* text, double* out)
{
    *out = 0.0;
    if (text == nullptr)
        return false;
    if (HasPrefix(text, "0b")) {
        char* end = nullptr;
        const long long bits = std::strtoll(text + 2, &end, 2);
        *out = static_cast<double>(bits);
        return end != text + 2;
    }
    const char* end = text;
    *out = ReadReal(text, &end);
    if (end != text)
        return true;
    if (HasPrefix(text, "ref ")) {
        *out = String_ReadReal(text + 4, &end);
        return end != text + 4;
    }
    return false;
}

bool String_ParseBool(const char* text, bool* out)
{
    *out = false;
    if (text == nullptr)
        return false;
    double number = 0.0;
    if (String_ParseNumber(text, &number)) {
        *out = number > 0.5;
        return true;
    }
    if (strcasecmp(text, "true") == 0) {
        *out = true;
        return true;
    }
    return strcasecmp(text, "false") == 0;
}

bool String_ParseInt32(const char* text, int32_t* out)
{
    long long value = 0;
    const bool read = ParsePrefixedInteger(text, &value);
    if (value > INT32_MAX)
        value = INT32_MAX;
    else if (value < INT32_MIN)
        value = INT32_MIN;
    *out = static_cast<int32_t>(value);
    return read;
}

bool String_ParseInt64(const char* text, int64_t* out)
{
    long long value = 0;
    const bool read = ParsePrefixedInteger(text, &value);
    *out = static_cast<int64_t>(value);
    return read;
}
