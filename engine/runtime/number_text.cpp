#include "engine/runtime/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "engine/runtime/string_parse.h"
#include "engine/runtime/runtime_error.h"

namespace {

constexpr uint64_t kExponentMask = 0x7FF0000000000000ull;
constexpr uint64_t kFractionMask = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t kSignBit = 0x8000000000000000ull;

uint64_t BitsOf(const double* value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, value, sizeof bits);
    return bits;
}

// The significant digits of a finite non-zero magnitude (no leading or
// trailing zeros) and the point position p: value = 0.d1d2...dn * 10^p.
// std::to_chars gives the shortest round-trip digits (ties to the nearest
// exact value) without a precision, and correctly rounded digits with one.
class DecimalDigits {
public:
    DecimalDigits(double magnitude, int32_t digits)
    {
        // Room for the digits, the point and "e-324"; most requests fit the
        // inline buffer, long fixed counts take the heap.
        const size_t needed = static_cast<size_t>(std::max(digits, 0)) + 32;
        char* first = m_inline;
        char* last = m_inline + sizeof m_inline;
        if (needed > sizeof m_inline) {
            m_heap = std::make_unique<char[]>(needed);
            first = m_heap.get();
            last = first + needed;
        }
        const std::to_chars_result result =
            digits <= 0 ? std::to_chars(first, last, magnitude, std::chars_format::scientific)
                        : std::to_chars(first, last, magnitude, std::chars_format::scientific, digits - 1);
        // "d.ddde+xx" or "de+xx", with two or three exponent digits. Moving
        // the first digit over the point makes the digits one run without
        // copying the rest.
        const char* exponentAt = result.ptr[-4] == 'e' ? result.ptr - 4 : result.ptr - 5;
        int64_t count = 1;
        m_digits = first;
        if (first[1] == '.') {
            first[1] = first[0];
            m_digits = first + 1;
            count = exponentAt - first - 1;
        }
        int64_t exponent = 0;
        for (const char* at = exponentAt + 2; at < result.ptr; ++at)
            exponent = exponent * 10 + (*at - '0');
        // Only a digit count pads with zeros; shortest digits end in non-zero.
        while (count > 1 && m_digits[count - 1] == '0')
            --count;
        m_count = count;
        m_point = (exponentAt[1] == '-' ? -exponent : exponent) + 1;
    }
    DecimalDigits(const DecimalDigits&) = delete;
    DecimalDigits& operator=(const DecimalDigits&) = delete;

    const char* Digits() const { return m_digits; }
    int64_t Count() const { return m_count; }
    int64_t Point() const { return m_point; }

private:
    char m_inline[64];
    std::unique_ptr<char[]> m_heap;
    char* m_digits = nullptr;
    int64_t m_count = 0;
    int64_t m_point = 0;
};

// Below 2^53 every whole number is a double and its neighbours are at most
// one apart, so its own decimal digits are its shortest round-trip digits,
// and with at most 16 of them the layout is always positional.
constexpr double kExactWholeLimit = 9007199254740992.0;
// A value x = m / 2^k with m odd (k binary places, 1 to 10) has an exact
// decimal text with k places, m * 5^k over 10^k. x * 10^(k-1) is an odd
// number of halves, so every text with fewer places lies at least
// 0.5 * 10^-(k-1) from x, while a text reads back as x only within half the
// spacing of doubles (the ulp) around it: with an ulp below 10^-(k-1) no
// shorter text reads back, and among texts of k places x's own, being
// exact, is the nearest. The table holds, for each k, the largest u with
// 2^u < 10^-(k-1).
constexpr int32_t kMaxDyadicPlaces = 10;
constexpr int32_t kMaxUlpExponent[kMaxDyadicPlaces + 1] = {0, -1, -4, -7, -10, -14, -17, -20, -24, -27, -30};
constexpr uint64_t kPowersOfFive[kMaxDyadicPlaces + 1] = {1,     5,      25,      125,      625,     3125,
                                                          15625, 78125, 390625, 1953125, 9765625};

// The shortest text of a finite positive value with 1 to 10 binary places
// and a fine enough ulp (see above), or null when the value is not one.
char* PutShortDyadic(char* text, char* end, uint64_t bits)
{
    const auto biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
    if (biased == 0)
        return nullptr;
    const uint64_t mantissa = (bits & kFractionMask) | (uint64_t{1} << 52);
    const int32_t ulpExponent = biased - 1075;
    const int32_t places = -(ulpExponent + std::countr_zero(mantissa));
    if (places < 1 || places > kMaxDyadicPlaces || ulpExponent > kMaxUlpExponent[places])
        return nullptr;
    // places >= 1 and the ulp below 1 keep the shift between 1 and 62.
    const int32_t shift = -ulpExponent;
    const uint64_t whole = mantissa >> shift;
    const uint64_t odd = (mantissa & ((uint64_t{1} << shift) - 1)) >> (shift - places);
    uint64_t fraction = odd * kPowersOfFive[places];
    char* at = std::to_chars(text, end, whole).ptr;
    *at++ = '.';
    for (int32_t i = places - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    at += places;
    *at = '\0';
    return at;
}

// A buffer of this size takes every shortest text, and the room the
// in-place layout below works in ("-", 17 digits, the point and up to 20
// zeros, or "e-324"), so neither the n + 6 rule nor the end of the buffer
// can fail there.
constexpr int32_t kShortestTextRoom = 64;

// Turns the scientific text std::to_chars wrote at [text, end) (shortest
// digits, "d.ddde+xx" or "de+xx") into the engine's layout where it stands,
// and returns the position of the terminator. Only the positional forms move
// digits, by at most a few bytes; the exponent form only loses a leading
// zero of the exponent.
char* ArrangeScientificInPlace(char* text, char* end)
{
    char* const exponentAt = end[-4] == 'e' ? end - 4 : end - 5;
    int64_t exponent = 0;
    for (const char* at = exponentAt + 2; at < end; ++at)
        exponent = exponent * 10 + (*at - '0');
    const int64_t p = (exponentAt[1] == '-' ? -exponent : exponent) + 1;
    const int64_t n = text[1] == '.' ? exponentAt - text - 1 : 1;
    char* at = nullptr;
    if (p <= -6 || p > n + 20) {
        at = end;
        if (end - exponentAt == 4 && exponentAt[2] == '0') {
            exponentAt[2] = exponentAt[3];
            at = exponentAt + 3;
        }
    } else if (p >= 1) {
        // The first p digits close over the point; a point goes after them
        // when digits remain, zeros when the point lies past the last one.
        if (n > 1)
            std::memmove(text + 1, text + 2, static_cast<size_t>(std::min(p, n) - 1));
        if (n > p) {
            text[p] = '.';
            at = exponentAt;
        } else {
            std::memset(text + n, '0', static_cast<size_t>(p - n));
            at = text + p;
        }
    } else {
        // "0." and -p zeros go in front: the digits after the point move
        // right, the first digit lands in front of them.
        const char first = text[0];
        char* const digitsAt = text + 2 - p;
        if (n > 1)
            std::memmove(digitsAt + 1, text + 2, static_cast<size_t>(n - 1));
        *digitsAt = first;
        text[0] = '0';
        text[1] = '.';
        std::memset(text + 2, '0', static_cast<size_t>(-p));
        at = digitsAt + n;
    }
    *at = '\0';
    return at;
}

char* PutLiteral(char* at, const char* text, size_t length)
{
    std::memcpy(at, text, length);
    at[length] = '\0';
    return at + length;
}

size_t DecimalLength(uint64_t value)
{
    size_t length = 1;
    for (; value >= 10; value /= 10)
        ++length;
    return length;
}

// Lays out sign, digits and point as text; the whole length is known up
// front, so a buffer that cannot take it and the terminator fails before
// anything is written.
char* LayOutDecimal(char* buffer, int32_t size, bool negative, const char* digits, int64_t n, int64_t p)
{
    const bool exponentForm = p <= -6 || p > n + 20;
    const uint64_t exponent = static_cast<uint64_t>(p - 1 >= 0 ? p - 1 : 1 - p);
    int64_t length = negative ? 1 : 0;
    if (exponentForm)
        length += n + (n > 1 ? 1 : 0) + 2 + static_cast<int64_t>(DecimalLength(exponent));
    else if (p <= 0)
        length += 2 - p + n;
    else
        length += std::max(n, p) + (n > p ? 1 : 0);
    if (length + 1 > size)
        return nullptr;

    char* at = buffer;
    if (negative)
        *at++ = '-';
    if (exponentForm) {
        *at++ = digits[0];
        if (n > 1) {
            *at++ = '.';
            std::memcpy(at, digits + 1, static_cast<size_t>(n - 1));
            at += n - 1;
        }
        *at++ = 'e';
        *at++ = p - 1 >= 0 ? '+' : '-';
        at = std::to_chars(at, buffer + size, exponent).ptr;
    } else if (p <= 0) {
        *at++ = '0';
        *at++ = '.';
        std::memset(at, '0', static_cast<size_t>(-p));
        at += -p;
        std::memcpy(at, digits, static_cast<size_t>(n));
        at += n;
    } else if (n > p) {
        std::memcpy(at, digits, static_cast<size_t>(p));
        at += p;
        *at++ = '.';
        std::memcpy(at, digits + p, static_cast<size_t>(n - p));
        at += n - p;
    } else {
        std::memcpy(at, digits, static_cast<size_t>(n));
        at += n;
        std::memset(at, '0', static_cast<size_t>(p - n));
        at += p - n;
    }
    *at = '\0';
    return at;
}

void ReportFailure(bool report, const char* format, const char* text)
{
    if (report)
        ReportRuntimeError(format, text);
}

const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Code point ranges above U+00A0 whose general category (Unicode 14) is Mc,
// Zs, Zl, Zp, Cc, Cf, Cs or Co, ascending and disjoint.
struct CodePointRange {
    uint32_t first;
    uint32_t last;
};
constexpr CodePointRange kBlankRanges[] = {
    {0x000AD, 0x000AD}, {0x00600, 0x00605}, {0x0061C, 0x0061C}, {0x006DD, 0x006DD},
    {0x0070F, 0x0070F}, {0x00890, 0x00891}, {0x008E2, 0x008E2}, {0x00903, 0x00903},
    {0x0093B, 0x0093B}, {0x0093E, 0x00940}, {0x00949, 0x0094C}, {0x0094E, 0x0094F},
    {0x00982, 0x00983}, {0x009BE, 0x009C0}, {0x009C7, 0x009C8}, {0x009CB, 0x009CC},
    {0x009D7, 0x009D7}, {0x00A03, 0x00A03}, {0x00A3E, 0x00A40}, {0x00A83, 0x00A83},
    {0x00ABE, 0x00AC0}, {0x00AC9, 0x00AC9}, {0x00ACB, 0x00ACC}, {0x00B02, 0x00B03},
    {0x00B3E, 0x00B3E}, {0x00B40, 0x00B40}, {0x00B47, 0x00B48}, {0x00B4B, 0x00B4C},
    {0x00B57, 0x00B57}, {0x00BBE, 0x00BBF}, {0x00BC1, 0x00BC2}, {0x00BC6, 0x00BC8},
    {0x00BCA, 0x00BCC}, {0x00BD7, 0x00BD7}, {0x00C01, 0x00C03}, {0x00C41, 0x00C44},
    {0x00C82, 0x00C83}, {0x00CBE, 0x00CBE}, {0x00CC0, 0x00CC4}, {0x00CC7, 0x00CC8},
    {0x00CCA, 0x00CCB}, {0x00CD5, 0x00CD6}, {0x00D02, 0x00D03}, {0x00D3E, 0x00D40},
    {0x00D46, 0x00D48}, {0x00D4A, 0x00D4C}, {0x00D57, 0x00D57}, {0x00D82, 0x00D83},
    {0x00DCF, 0x00DD1}, {0x00DD8, 0x00DDF}, {0x00DF2, 0x00DF3}, {0x00F3E, 0x00F3F},
    {0x00F7F, 0x00F7F}, {0x0102B, 0x0102C}, {0x01031, 0x01031}, {0x01038, 0x01038},
    {0x0103B, 0x0103C}, {0x01056, 0x01057}, {0x01062, 0x01064}, {0x01067, 0x0106D},
    {0x01083, 0x01084}, {0x01087, 0x0108C}, {0x0108F, 0x0108F}, {0x0109A, 0x0109C},
    {0x01680, 0x01680}, {0x01715, 0x01715}, {0x01734, 0x01734}, {0x017B6, 0x017B6},
    {0x017BE, 0x017C5}, {0x017C7, 0x017C8}, {0x0180E, 0x0180E}, {0x01923, 0x01926},
    {0x01929, 0x0192B}, {0x01930, 0x01931}, {0x01933, 0x01938}, {0x01A19, 0x01A1A},
    {0x01A55, 0x01A55}, {0x01A57, 0x01A57}, {0x01A61, 0x01A61}, {0x01A63, 0x01A64},
    {0x01A6D, 0x01A72}, {0x01B04, 0x01B04}, {0x01B35, 0x01B35}, {0x01B3B, 0x01B3B},
    {0x01B3D, 0x01B41}, {0x01B43, 0x01B44}, {0x01B82, 0x01B82}, {0x01BA1, 0x01BA1},
    {0x01BA6, 0x01BA7}, {0x01BAA, 0x01BAA}, {0x01BE7, 0x01BE7}, {0x01BEA, 0x01BEC},
    {0x01BEE, 0x01BEE}, {0x01BF2, 0x01BF3}, {0x01C24, 0x01C2B}, {0x01C34, 0x01C35},
    {0x01CE1, 0x01CE1}, {0x01CF7, 0x01CF7}, {0x02000, 0x0200F}, {0x02028, 0x0202F},
    {0x0205F, 0x02064}, {0x02066, 0x0206F}, {0x03000, 0x03000}, {0x0302E, 0x0302F},
    {0x0A823, 0x0A824}, {0x0A827, 0x0A827}, {0x0A880, 0x0A881}, {0x0A8B4, 0x0A8C3},
    {0x0A952, 0x0A953}, {0x0A983, 0x0A983}, {0x0A9B4, 0x0A9B5}, {0x0A9BA, 0x0A9BB},
    {0x0A9BE, 0x0A9C0}, {0x0AA2F, 0x0AA30}, {0x0AA33, 0x0AA34}, {0x0AA4D, 0x0AA4D},
    {0x0AA7B, 0x0AA7B}, {0x0AA7D, 0x0AA7D}, {0x0AAEB, 0x0AAEB}, {0x0AAEE, 0x0AAEF},
    {0x0AAF5, 0x0AAF5}, {0x0ABE3, 0x0ABE4}, {0x0ABE6, 0x0ABE7}, {0x0ABE9, 0x0ABEA},
    {0x0ABEC, 0x0ABEC}, {0x0D800, 0x0F8FF}, {0x0FEFF, 0x0FEFF}, {0x0FFF9, 0x0FFFB},
    {0x11000, 0x11000}, {0x11002, 0x11002}, {0x11082, 0x11082}, {0x110B0, 0x110B2},
    {0x110B7, 0x110B8}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x1112C, 0x1112C},
    {0x11145, 0x11146}, {0x11182, 0x11182}, {0x111B3, 0x111B5}, {0x111BF, 0x111C0},
    {0x111CE, 0x111CE}, {0x1122C, 0x1122E}, {0x11232, 0x11233}, {0x11235, 0x11235},
    {0x112E0, 0x112E2}, {0x11302, 0x11303}, {0x1133E, 0x1133F}, {0x11341, 0x11344},
    {0x11347, 0x11348}, {0x1134B, 0x1134D}, {0x11357, 0x11357}, {0x11362, 0x11363},
    {0x11435, 0x11437}, {0x11440, 0x11441}, {0x11445, 0x11445}, {0x114B0, 0x114B2},
    {0x114B9, 0x114B9}, {0x114BB, 0x114BE}, {0x114C1, 0x114C1}, {0x115AF, 0x115B1},
    {0x115B8, 0x115BB}, {0x115BE, 0x115BE}, {0x11630, 0x11632}, {0x1163B, 0x1163C},
    {0x1163E, 0x1163E}, {0x116AC, 0x116AC}, {0x116AE, 0x116AF}, {0x116B6, 0x116B6},
    {0x11720, 0x11721}, {0x11726, 0x11726}, {0x1182C, 0x1182E}, {0x11838, 0x11838},
    {0x11930, 0x11935}, {0x11937, 0x11938}, {0x1193D, 0x1193D}, {0x11940, 0x11940},
    {0x11942, 0x11942}, {0x119D1, 0x119D3}, {0x119DC, 0x119DF}, {0x119E4, 0x119E4},
    {0x11A39, 0x11A39}, {0x11A57, 0x11A58}, {0x11A97, 0x11A97}, {0x11C2F, 0x11C2F},
    {0x11C3E, 0x11C3E}, {0x11CA9, 0x11CA9}, {0x11CB1, 0x11CB1}, {0x11CB4, 0x11CB4},
    {0x11D8A, 0x11D8E}, {0x11D93, 0x11D94}, {0x11D96, 0x11D96}, {0x11EF5, 0x11EF6},
    {0x13430, 0x13438}, {0x16F51, 0x16F87}, {0x16FF0, 0x16FF1}, {0x1BCA0, 0x1BCA3},
    {0x1D165, 0x1D166}, {0x1D16D, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
};

} // namespace

char* Number_ToShortestText(char* buffer, const double* value, int32_t digits, int32_t size)
{
    if (buffer == nullptr || static_cast<int64_t>(size) < static_cast<int64_t>(std::max(digits, 0)) + 10)
        return nullptr;
    // From here on size is at least 10: every literal below fits.
    const uint64_t bits = BitsOf(value);
    const bool negative = (bits & kSignBit) != 0;
    if ((bits & kExponentMask) == kExponentMask) {
        if ((bits & kFractionMask) != 0)
            return PutLiteral(buffer, "NaN", 3);
        return negative ? PutLiteral(buffer, "-Infinity", 9) : PutLiteral(buffer, "Infinity", 8);
    }
    if ((bits & ~kSignBit) == 0)
        return negative ? PutLiteral(buffer, "-0", 2) : PutLiteral(buffer, "0", 1);

    // The sign is taken from the bits and the magnitude by masking: signs
    // come in no order, and a branch on them would be a coin toss.
    const double magnitude = std::bit_cast<double>(bits & ~kSignBit);
    if (digits <= 0 && size >= kShortestTextRoom) {
        char* const text = buffer + (bits >> 63);
        buffer[0] = '-';
        if (magnitude <= kExactWholeLimit) {
            const auto whole = static_cast<uint64_t>(magnitude);
            if (static_cast<double>(whole) == magnitude) {
                char* const at = std::to_chars(text, buffer + size, whole).ptr;
                *at = '\0';
                return at;
            }
            if (char* const at = PutShortDyadic(text, buffer + size, bits))
                return at;
        }
        const std::to_chars_result written =
            std::to_chars(text, buffer + size, magnitude, std::chars_format::scientific);
        // From 1e37 up the point lies more than 20 places past the last of at
        // most 17 digits, and below 1e-10 more than 5 places before the first,
        // with exponents of two digits or more: to_chars' text is the one.
        if (magnitude >= 1e37 || magnitude < 1e-10) {
            *written.ptr = '\0';
            return written.ptr;
        }
        return ArrangeScientificInPlace(text, written.ptr);
    }

    const DecimalDigits decimal(magnitude, digits);
    const int64_t n = decimal.Count();
    if (size < n + 6)
        return nullptr;
    return LayOutDecimal(buffer, size, negative, decimal.Digits(), n, decimal.Point());
}

bool String_ToBool(const char* text, bool report, bool* failed)
{
    *failed = false;
    bool result = false;
    if (String_ParseBool(TextOrEmpty(text), &result))
        return result;
    *failed = true;
    ReportFailure(report, "unable to convert string \"%s\" to bool", TextOrEmpty(text));
    return false;
}

double String_ToReal(const char* text, bool report, bool* failed)
{
    *failed = false;
    double result = 0.0;
    if (!String_ParseNumber(TextOrEmpty(text), &result)) {
        *failed = true;
        ReportFailure(report, "unable to convert string \"%s\" to float", TextOrEmpty(text));
    }
    return result;
}

int64_t String_ToInt64(const char* text, bool report, bool* failed)
{
    *failed = false;
    int64_t result = 0;
    if (!String_ParseInt64(TextOrEmpty(text), &result)) {
        *failed = true;
        ReportFailure(report, "unable to convert string \"%s\" to int64", TextOrEmpty(text));
        return 0;
    }
    return result;
}

bool IsScriptBlank(uint32_t codePoint)
{
    if (codePoint == 32 || (codePoint >= 9 && codePoint <= 13) || codePoint == 0xA0 || codePoint == 0x2028)
        return true;
    if (codePoint <= 0xA0 || codePoint > 0x10FFFF)
        return false;
    const auto* end = std::end(kBlankRanges);
    const auto* at = std::upper_bound(std::begin(kBlankRanges), end, codePoint,
                                      [](uint32_t c, const CodePointRange& range) { return c < range.first; });
    return at != std::begin(kBlankRanges) && codePoint <= (at - 1)->last;
}

bool IsDigitInRadix(uint32_t character, int32_t radix)
{
    static constexpr char kLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static constexpr char kUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int32_t count = std::clamp(radix, 0, 36);
    for (int32_t i = 0; i < count; ++i) {
        if (character == static_cast<uint32_t>(kLower[i]) || character == static_cast<uint32_t>(kUpper[i]))
            return true;
    }
    return false;
}

bool IsNonFinite(const double* value) { return (BitsOf(value) & kExponentMask) == kExponentMask; }
