// The fast paths of the number text against plain references over many
// values: the shortest text (whole numbers, values with a few binary places,
// the in-place layout, the exponent form taken as to_chars writes it)
// against a layout that asks std::to_chars for the digits and writes one
// checked character at a time; and the decimal reader against strtod, for
// the value's bits and where the reading stopped.
#include "engine/runtime/number_text.h"
#include "engine/runtime/string_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

uint64_t PathsBitsOf(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double PathsDoubleOf(uint64_t bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The reference layout: digits and point from std::to_chars' scientific
// text, then every character written through one bounds check that leaves
// room for the terminator.
std::string ReferenceShortest(double value, int32_t digits, int32_t size)
{
    if (size < std::max(digits, 0) + 10)
        return "<null>";
    std::string out;
    bool failed = false;
    auto put = [&](char c) {
        if (static_cast<int64_t>(out.size()) + 2 > size)
            failed = true;
        else
            out += c;
    };
    auto puts = [&](const std::string& text) {
        for (char c : text)
            put(c);
    };
    const bool negative = std::signbit(value);
    if (std::isnan(value)) {
        puts("NaN");
    } else if (std::isinf(value)) {
        puts(negative ? "-Infinity" : "Infinity");
    } else if (value == 0) {
        puts(negative ? "-0" : "0");
    } else {
        std::vector<char> scratch(static_cast<size_t>(std::max(digits, 0)) + 64);
        const double magnitude = std::fabs(value);
        const std::to_chars_result r =
            digits <= 0 ? std::to_chars(scratch.data(), scratch.data() + scratch.size(), magnitude,
                                        std::chars_format::scientific)
                        : std::to_chars(scratch.data(), scratch.data() + scratch.size(), magnitude,
                                        std::chars_format::scientific, digits - 1);
        const std::string sci(scratch.data(), r.ptr);
        const size_t e = sci.find('e');
        std::string d;
        for (size_t i = 0; i < e; ++i) {
            if (sci[i] != '.')
                d += sci[i];
        }
        while (d.size() > 1 && d.back() == '0')
            d.pop_back();
        const int64_t n = static_cast<int64_t>(d.size());
        const int64_t p = std::stoll(sci.substr(e + 1)) + 1;
        if (size < n + 6)
            return "<null>";
        if (negative)
            put('-');
        if (p <= -6 || p > n + 20) {
            put(d[0]);
            if (n > 1) {
                put('.');
                puts(d.substr(1));
            }
            put('e');
            put(p - 1 >= 0 ? '+' : '-');
            puts(std::to_string(std::llabs(p - 1)));
        } else if (p <= 0) {
            puts("0.");
            puts(std::string(static_cast<size_t>(-p), '0'));
            puts(d);
        } else {
            puts(d.substr(0, static_cast<size_t>(std::min(p, n))));
            if (n > p) {
                put('.');
                puts(d.substr(static_cast<size_t>(p)));
            }
            puts(std::string(static_cast<size_t>(std::max<int64_t>(p - n, 0)), '0'));
        }
    }
    return failed ? "<null>" : out;
}

std::string FastShortest(double value, int32_t digits, int32_t size)
{
    std::vector<char> buffer(static_cast<size_t>(std::max(size, 1)) + 16, '#');
    char* end = Number_ToShortestText(buffer.data(), &value, digits, size);
    if (end == nullptr)
        return "<null>";
    EXPECT_LT(end - buffer.data(), size);
    EXPECT_EQ(*end, '\0');
    // Nothing is written past the size given.
    for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], '#') << "byte " << i << " of " << value;
    return std::string(buffer.data(), end);
}

void ExpectSameShortest(double value, int32_t digits = 0, int32_t size = 256)
{
    ASSERT_EQ(FastShortest(value, digits, size), ReferenceShortest(value, digits, size))
        << "value bits " << std::hex << PathsBitsOf(value) << std::dec << " digits " << digits << " size " << size;
}

// Values that sit on the edges of the fast paths: whole numbers up to 2^53
// and past it, values with one to eleven binary places around the
// magnitudes where their ulp stops being fine enough, the layout's
// exponent thresholds, the exponent widths, subnormals, zeros, infinities and NaN.
std::vector<double> EdgeValues()
{
    std::vector<double> values = {
        0.0, -0.0, std::nan(""), -std::nan(""), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1, -1, 7, 10, 100, 1e15, 1e16, 123456789012345678.0,
        9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 18014398509481984.0, 0.5, -0.5, 0.25, 0.75,
        0.125, 1.5, -2.5, 12345.5, 0.0009765625, 0.00048828125, 1023.9990234375, 4503599627370495.5,
        4503599627370496.5, 2251799813685247.5, 281474976710655.25, 281474976710656.25, 562949953421311.75,
        0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 123.456, 1e-5, 1e-6, 1.5e-6, 9.99999e-7, 1e-7, 1.2345e-5, 1e20, 1e21,
        1.5e21, 9.5e20, 123456789e13, 1e22, 1e23, 9.999999999999999e36, 1e37, 1.0000000000000001e37, 3e36,
        1e-10, 9.99999999999e-11, 1.0000000001e-10, 5e-324, 2.2250738585072014e-308, 2.2250738585072009e-308,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), 1e100, 1e-100, 1e300, 1e-300,
        4.35, 0.3e-5, 5e-7, 123e-9, 9.5367431640625e-7,
    };
    for (int places = 0; places <= 12; ++places) {
        const double unit = std::ldexp(1.0, -places);
        for (int e = 0; e <= 53; ++e) {
            const double top = std::ldexp(1.0, e);
            for (double v : {top - unit, top + unit, top - 3 * unit, top + 3 * unit, top * 0.75 + unit})
                values.push_back(v);
        }
    }
    for (int e = -330; e <= 310; ++e) {
        const double power = std::pow(10.0, e);
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(std::nextafter(power, 1e308));
        values.push_back(power * 1.5);
    }
    const size_t count = values.size();
    for (size_t i = 0; i < count; ++i)
        values.push_back(-values[i]);
    return values;
}

TEST(NumberTextPathsTest, ShortestTextMatchesTheReferenceOnEdges)
{
    for (double value : EdgeValues())
        ExpectSameShortest(value);
}

TEST(NumberTextPathsTest, ShortestTextMatchesTheReferenceOnRandomValues)
{
    // Random bit patterns, whole numbers, and values with a few binary places,
    // each from its own fixed seed.
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 30000; ++i) {
        const double value = PathsDoubleOf(random());
        ExpectSameShortest(value);
    }
    std::mt19937_64 wholes(77);
    for (int i = 0; i < 20000; ++i) {
        const int shift = static_cast<int>(wholes() % 64);
        ExpectSameShortest(static_cast<double>(static_cast<int64_t>(wholes() >> shift)) * (i % 2 ? -1 : 1));
    }
    std::mt19937_64 dyadic(4242);
    for (int i = 0; i < 30000; ++i) {
        const int places = static_cast<int>(dyadic() % 13);
        const int bits = 1 + static_cast<int>(dyadic() % 53);
        const uint64_t mantissa = dyadic() >> (64 - bits);
        ExpectSameShortest(std::ldexp(static_cast<double>(mantissa), -places) * (i % 2 ? -1 : 1));
    }
}

TEST(NumberTextPathsTest, DigitCountsAndSmallBuffersMatchTheReference)
{
    const std::vector<double> values = EdgeValues();
    for (size_t i = 0; i < values.size(); i += 7) {
        for (int32_t digits : {-1, 1, 2, 5, 16, 17, 25, 40, 120})
            ExpectSameShortest(values[i], digits);
        for (int32_t size = 9; size <= 40; ++size)
            ExpectSameShortest(values[i], 0, size);
        for (int32_t size : {63, 64, 65})
            ExpectSameShortest(values[i], 0, size);
    }
}

struct ReadCase {
    const char* text;
};

void ExpectReadLikeStrtod(const char* text)
{
    char* referenceEnd = nullptr;
    const double expected = std::strtod(text, &referenceEnd);
    const char* end = nullptr;
    const double read = String_ReadReal(text, &end);
    EXPECT_EQ(end - text, referenceEnd - text) << '"' << text << '"';
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(read)) << '"' << text << '"';
    else
        EXPECT_EQ(PathsBitsOf(read), PathsBitsOf(expected)) << '"' << text << "\" read " << read << " not " << expected;
}

TEST(NumberTextPathsTest, DecimalReaderMatchesStrtod)
{
    const ReadCase cases[] = {
        // Blanks and signs.
        {""}, {" "}, {" \t\n\v\f\r12"}, {"\xC2\xA0" "5"}, {"+5"}, {"-5"}, {"+-5"}, {"-+5"}, {"--5"}, {"- 5"},
        {"-0"}, {"+0"}, {"-0.0e5"}, {"0"}, {"00012"}, {"-000.000"},
        // Points and exponents, whole and cut short.
        {".5"}, {"-.5"}, {"+.5e1"}, {"5."}, {"5.e2"}, {"."}, {"-."}, {".e5"}, {"1e"}, {"1e+"}, {"1e-"}, {"1E5"},
        {"1e+05"}, {"2.5e-3"}, {"1e22"}, {"1e23"}, {"1e-22"}, {"1e-23"}, {"12.5e-1x"}, {"1.5e3.5"}, {"1ee5"},
        {"0.000001"}, {"1.5e-6"}, {"123456.789e-3"}, {"0.1"}, {"0.3"}, {"4.35"}, {"1.7976931348623157e308"},
        // Beyond the short reader: long digit runs, 2^53 and past it, big
        // exponents, overflow and underflow.
        {"18446744073709551617"}, {"-18446744073709551616"}, {"1844674407370955.1617"},
        {"9007199254740992"}, {"9007199254740993"}, {"9007199254740995"}, {"1234567890123456"},
        {"12345678901234567"}, {"123456789012345678901234567890"}, {"0.1000000000000000055511151231257827"},
        {"2.2250738585072011e-308"}, {"4.9e-324"}, {"2.4e-324"}, {"2.5e-324"}, {"1e-400"}, {"1e400"},
        {"-1e400"}, {"1.8e308"}, {"1e99999999999999999999"}, {"1e-99999999999999999999"},
        {"0.00000000000000000000000000000000000000000000000000000000000000000000000000001e77"},
        // What the C library keeps: hexadecimal, infinities, NaN.
        {"0x1F"}, {"0X1p3"}, {"-0x10"}, {"0x"}, {"0x.8"}, {"inf"}, {"-Infinity"}, {"INF"}, {"nan"}, {"-nan(12)"},
        {"infinit"},
        // Junk after and before.
        {"12abc"}, {"abc"}, {"1_000"}, {"0b101"}, {"ref 5"}, {"3,5"}, {"7 "}, {"1.5.5"},
    };
    for (const ReadCase& c : cases)
        ExpectReadLikeStrtod(c.text);
    EXPECT_EQ(String_ReadReal("2.5", nullptr), 2.5);
}

TEST(NumberTextPathsTest, DecimalReaderMatchesStrtodOnRandomTexts)
{
    // Texts put together from the elements the reader tells apart, then every
    // shortest text of a random double.
    std::mt19937_64 random(99);
    const char* const leads[] = {"", "", " ", "\t", "-", "+", "-", " -", "+-"};
    const char* const tails[] = {"", "", "", "x", "e", "e+", "E-", ".", " 5", "e5x"};
    auto digitsOf = [&](int count) {
        std::string d;
        for (int i = 0; i < count; ++i)
            d += static_cast<char>('0' + random() % 10);
        return d;
    };
    for (int i = 0; i < 40000; ++i) {
        std::string text = leads[random() % std::size(leads)];
        text += digitsOf(static_cast<int>(random() % 20));
        if (random() % 2) {
            text += '.';
            text += digitsOf(static_cast<int>(random() % 20));
        }
        if (random() % 3 == 0) {
            text += (random() % 2) ? 'e' : 'E';
            const uint64_t sign = random() % 3;
            if (sign != 0)
                text += sign == 1 ? '-' : '+';
            text += digitsOf(static_cast<int>(random() % 4));
        }
        text += tails[random() % std::size(tails)];
        ExpectReadLikeStrtod(text.c_str());
    }
    std::mt19937_64 doubles(123);
    char buffer[256];
    for (int i = 0; i < 20000; ++i) {
        double value = PathsDoubleOf(doubles());
        if (!std::isfinite(value))
            continue;
        Number_ToShortestText(buffer, &value, 0, sizeof buffer);
        ExpectReadLikeStrtod(buffer);
        const double back = String_ReadReal(buffer, nullptr);
        ASSERT_EQ(PathsBitsOf(back), PathsBitsOf(value)) << buffer;
    }
}

} // namespace
