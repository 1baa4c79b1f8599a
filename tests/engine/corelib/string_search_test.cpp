// The string position, search, copy and transform built-ins, called through
// the built-in table as compiled code calls them: positions by code point on
// multi-byte text, clamping of out-of-range positions and negative counts,
// the errors for wrong argument kinds and refused positions, and a repeat
// too large for any string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corelib/string_search.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

class StringSearchTest : public CorelibTest {
protected:
    static RValue Int(int32_t value)
    {
        RValue v;
        v.flags = 0;
        RValue_InitInt(&v, value);
        return v;
    }
    static RValue OfKind(uint32_t kind)
    {
        RValue v = Undefined();
        v.kind = kind;
        return v;
    }
    std::string LastError() { return Error_GetLastText(); }

public:
    static RValue MakeText(const char* text) { return Text(text); }
};

// "héllo" with é as two bytes; "€" three bytes; "😀" four.
const char kHello[] = "h\xC3\xA9llo";

struct TextCase {
    const char* name;
    std::vector<std::string> texts;  // the text arguments, in order
    std::vector<double> numbers;     // the number arguments that follow them
    std::string expected;
};

// Builds the arguments: the texts first except where a built-in takes a
// number between texts, which none of the cases below needs.
std::vector<RValue> Arguments(const TextCase& c)
{
    std::vector<RValue> arguments;
    for (const std::string& text : c.texts)
        arguments.push_back(StringSearchTest::MakeText(text.c_str()));
    for (double number : c.numbers) {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, number);
        arguments.push_back(v);
    }
    return arguments;
}

TEST_F(StringSearchTest, TextResults)
{
    const TextCase cases[] = {
        {"string_char_at", {"abc"}, {0}, "a"},
        {"string_char_at", {"abc"}, {1}, "a"},
        {"string_char_at", {"abc"}, {-5}, "a"},
        {"string_char_at", {"abc"}, {4}, ""},
        {"string_char_at", {"abc"}, {9}, ""},
        {"string_char_at", {kHello}, {2}, "\xC3\xA9"},
        {"string_char_at", {"\xF0\x9F\x98\x80\xE2\x82\xAC"}, {2}, "\xE2\x82\xAC"},
        {"string_char_at", {"x"}, {2.9}, ""},  // truncated to 2
        {"string_copy", {kHello}, {2, 3}, "\xC3\xA9ll"},
        {"string_copy", {kHello}, {9, 3}, ""},
        {"string_copy", {kHello}, {2, -1}, ""},
        {"string_copy", {kHello}, {-3, 2}, "h\xC3\xA9"},
        {"string_copy", {kHello}, {4, 99}, "lo"},
        {"string_copy", {kHello}, {6, 1}, ""},
        {"string_delete", {"abcdef"}, {2, 2}, "adef"},
        {"string_delete", {"abcdef"}, {-1, 1}, "abcde"},
        {"string_delete", {"abcdef"}, {3, -2}, "adef"},
        {"string_delete", {"abcdef"}, {0, 1}, "bcdef"},
        {"string_delete", {"abcdef"}, {5, 99}, "abcd"},
        {"string_delete", {"abcdef"}, {99, 1}, "abcdef"},
        {"string_delete", {"abcdef"}, {-99, 2}, "cdef"},
        {"string_delete", {"abcdef"}, {2, -99}, "cdef"},
        {"string_delete", {kHello}, {2, 1}, "hllo"},
        {"string_delete", {""}, {1, 1}, ""},
        {"string_insert", {"XY", "abc"}, {0}, "XYabc"},
        {"string_insert", {"XY", "abc"}, {2}, "aXYbc"},
        {"string_insert", {"XY", "abc"}, {99}, "abcXY"},
        {"string_insert", {"XY", "abc"}, {-4}, "XYabc"},
        {"string_insert", {"-", kHello}, {3}, "h\xC3\xA9-llo"},
        {"string_repeat", {"ab"}, {3}, "ababab"},
        {"string_repeat", {"ab"}, {0}, ""},
        {"string_repeat", {"ab"}, {-2}, ""},
        {"string_repeat", {""}, {1000}, ""},
        {"string_repeat", {"\xE2\x82\xAC"}, {2}, "\xE2\x82\xAC\xE2\x82\xAC"},
        {"string_letters", {"a1-B\xC3\xA9z9"}, {}, "aBz"},
        {"string_digits", {"a1-B\xC3\xA9z9"}, {}, "19"},
        {"string_lettersdigits", {"a1-B\xC3\xA9z9"}, {}, "a1Bz9"},
        {"string_hash_to_newline", {"a#b\\#c"}, {}, "a\r\nb#c"},
        {"string_hash_to_newline", {"\\\\#"}, {}, "\\#"},
        {"string_hash_to_newline", {"\\x#\xC3\xA9#"}, {}, "\\x\r\n\xC3\xA9\r\n"},
        {"string_repeat", {"abc"}, {5}, "abcabcabcabcabc"},
        // Malformed text is walked by the lead byte alone: 0xFF leads three
        // bytes, and a character cut short ends at the terminator.
        {"string_copy", {"\xFF" "ABc"}, {2, 1}, "c"},
        {"string_char_at", {"\xFF" "AB"}, {2}, ""},
        {"string_char_at", {"a\xF0"}, {2}, "\xF0"},
        {"string_delete", {"a\xF0\x9F"}, {2, 5}, "a"},
        {"string_lower", {"\xC3\x80" "B"}, {}, "\xC3\xA0" "b"},
        {"string_upper", {"h\xC3\xA9llo \xF0\x9F\x98\x80"}, {}, "H\xC3\x89LLO \xF0\x9F\x98\x80"},
        // The mapped code point's own length is written: Kelvin sign (three
        // bytes) lowers to k, long s (two bytes) uppers to S.
        {"string_lower", {"\xE2\x84\xAA"}, {}, "k"},
        {"string_upper", {"\xC5\xBF"}, {}, "S"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CallText(c.name, Arguments(c)), c.expected) << c.texts[0];
        EXPECT_EQ(LastError(), "");
    }
}

TEST_F(StringSearchTest, NumberResults)
{
    const TextCase cases[] = {
        {"string_length", {kHello}, {}, "5"},
        {"string_length", {""}, {}, "0"},
        {"string_length", {"\x80\x80"}, {}, "0"},
        {"string_length", {"\xFF" "AB"}, {}, "3"},  // counts bytes that are not continuations
        {"string_byte_length", {kHello}, {}, "6"},
        {"string_ord_at", {"abc"}, {4}, "0"},
        {"string_ord_at", {"abc"}, {5}, "-1"},
        {"string_ord_at", {""}, {1}, "0"},
        {"string_ord_at", {kHello}, {2}, "233"},
        {"string_ord_at", {"\xF0\x9F\x98\x80"}, {-1}, "128512"},
        {"string_byte_at", {"abc"}, {9}, "99"},
        {"string_byte_at", {"abc"}, {-9}, "97"},
        {"string_byte_at", {kHello}, {3}, "169"},
        {"string_byte_at", {""}, {1}, "0"},
        {"string_pos", {"lo", "hello"}, {}, "4"},
        {"string_pos", {"", "hello"}, {}, "1"},
        {"string_pos", {"hello!", "hello"}, {}, "0"},
        {"string_pos", {"l", kHello}, {}, "3"},
        {"string_pos", {"\xC3\xA9", kHello}, {}, "2"},
        {"string_pos", {"\xA9", kHello}, {}, "0"},  // only where a character begins
        {"string_pos_ext", {"l", "hello"}, {4}, "4"},
        {"string_pos_ext", {"l", "hello"}, {5}, "0"},
        {"string_pos_ext", {"l", "hello"}, {-1}, "0"},
        {"string_pos_ext", {"h", "hello"}, {0}, "1"},
        {"string_pos_ext", {"o", kHello}, {3}, "5"},
        {"string_pos_ext", {"", "abc"}, {9}, "4"},
        {"string_last_pos", {"l", "hello"}, {}, "4"},
        {"string_last_pos", {"", "hello"}, {}, "5"},
        {"string_last_pos", {"h", "hello"}, {}, "1"},
        {"string_last_pos", {"x", "hello"}, {}, "0"},
        {"string_last_pos", {"l", kHello}, {}, "4"},
        {"string_last_pos", {"\xC3\xA9", kHello}, {}, "2"},
        {"string_last_pos_ext", {"l", "hello"}, {3}, "3"},
        {"string_last_pos_ext", {"l", "hello"}, {2}, "0"},
        {"string_last_pos_ext", {"l", "hello"}, {10}, "4"},
        {"string_last_pos_ext", {"l", "hello"}, {0}, "0"},
        {"string_last_pos_ext", {"h", "hello"}, {-1}, "0"},
        {"string_last_pos_ext", {"h\xC3\xA9", kHello}, {4}, "1"},
        {"string_count", {"aa", "aaaa"}, {}, "3"},
        {"string_count", {"", kHello}, {}, "5"},
        {"string_count", {"l", kHello}, {}, "2"},
        {"string_count", {"x", ""}, {}, "0"},
        {"string_pos", {"c", "\xFF" "ABc"}, {}, "2"},
        {"string_ord_at", {"a\xF0"}, {3}, "0"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CallReal(c.name, Arguments(c)), std::stod(c.expected)) << c.texts[0];
        EXPECT_EQ(LastError(), "");
    }
}

TEST_F(StringSearchTest, StartsAndEndsWithGiveBools)
{
    struct Case {
        const char* name;
        const char* text;
        const char* sub;
        bool expected;
    };
    const Case cases[] = {
        {"string_starts_with", "hello", "he", true},   {"string_starts_with", "hello", "", true},
        {"string_starts_with", "he", "hello", false},  {"string_starts_with", "hello", "lo", false},
        {"string_ends_with", "hello", "lo", true},     {"string_ends_with", "hello", "", true},
        {"string_ends_with", "lo", "hello", false},    {"string_ends_with", kHello, "\xA9llo", true},
    };
    for (const Case& c : cases) {
        RValue result = Call(c.name, {Text(c.text), Text(c.sub)});
        EXPECT_EQ(result.kind, VALUE_BOOL) << c.name;
        EXPECT_EQ(result.real != 0.0, c.expected) << c.name << " " << c.text << " " << c.sub;
        RValue_Release(&result);
    }
}

TEST_F(StringSearchTest, TextArgumentsPrintOtherKinds)
{
    EXPECT_EQ(CallReal("string_length", {Real(123)}), 3.0);
    EXPECT_EQ(CallReal("string_length", {Undefined()}), 9.0);  // "undefined"
    EXPECT_EQ(CallText("string_char_at", {Real(123), Real(2)}), "2");
    EXPECT_EQ(LastError(), "");
}

TEST_F(StringSearchTest, WrongArgumentKindsAreReported)
{
    struct Case {
        const char* name;
        uint32_t kind;
        const char* message;
    };
    const Case cases[] = {
        {"string_length", VALUE_VEC3, "string_length argument 1 incorrect type (vec3) expecting a String (KZGS)"},
        {"string_length", VALUE_NULL, "string_length argument 1 incorrect type (null) expecting a String (KZGS)"},
        {"string_lower", VALUE_ITERATOR,
         "string_lower argument 1 incorrect type (iterator) expecting a String (KZGS)"},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        RValue result = Call(c.name, {OfKind(c.kind)});
        EXPECT_EQ(LastError(), c.message);
        // The empty text stands in for the refused argument.
        if (result.kind == VALUE_REAL)
            EXPECT_EQ(result.real, 0.0);
        else
            EXPECT_STREQ(RValue_StringTextOrEmpty(&result), "");
        RValue_Release(&result);
    }

    Error_ClearLast();
    EXPECT_EQ(CallText("string_char_at", {Text("abc"), Text("x")}), "a");
    EXPECT_EQ(LastError(), "string_char_at argument 2 incorrect type (string) expecting a Number (KZGI32)");

    // A second text argument of the wrong kind names its own position.
    Error_ClearLast();
    EXPECT_EQ(CallReal("string_pos", {Text("a"), OfKind(VALUE_VEC4)}), 0.0);
    EXPECT_EQ(LastError(), "string_pos argument 2 incorrect type (vec4) expecting a String (KZGS)");
}

TEST_F(StringSearchTest, SetByteAtReplacesOrReports)
{
    EXPECT_EQ(CallText("string_set_byte_at", {Text("abc"), Real(2), Real(0x158)}), "aXc");  // 0x158 AND 0xFF
    EXPECT_EQ(LastError(), "");
    // A 0 byte ends the text there.
    EXPECT_EQ(CallReal("string_length", {Text("abc")}), 3.0);
    RValue cut = Call("string_set_byte_at", {Text("abc"), Real(2), Real(0)});
    EXPECT_STREQ(RValue_StringTextOrEmpty(&cut), "a");
    EXPECT_EQ(StringRecord_Length(cut.str), 1);
    RValue_Release(&cut);

    for (double pos : {4.0, 0.0, -1.0}) {
        Error_ClearLast();
        EXPECT_EQ(CallText("string_set_byte_at", {Text("abc"), Real(pos), Real(65)}), "abc") << pos;
        EXPECT_EQ(LastError(), "string_set_byte_at : index beyond end of string");
    }
}

TEST_F(StringSearchTest, ResultsAreRecordsOfExactlyTheirBytes)
{
    for (const char* name : {"string_copy", "string_delete"}) {
        RValue result = Call(name, {Text(kHello), Real(2), Real(2)});
        ASSERT_EQ(result.kind, VALUE_STRING) << name;
        EXPECT_EQ(StringRecord_Length(result.str), static_cast<int32_t>(std::strlen(result.str->text))) << name;
        RValue_Release(&result);
    }
}

TEST_F(StringSearchTest, HugeRepeatIsReportedByTheMemoryManager)
{
    // Far beyond what one string can hold: the allocation failure is
    // reported and the result is the empty string, never a crash or a
    // wrapped length.
    for (int32_t count : {2147483647, 1 << 30}) {
        Error_ClearLast();
        RValue result = Call("string_repeat", {Text("abcd"), Int(count)});
        EXPECT_EQ(LastError().rfind("Memory allocation failed", 0), 0u) << LastError();
        ASSERT_EQ(result.kind, VALUE_STRING);
        EXPECT_STREQ(RValue_StringTextOrEmpty(&result), "");
        RValue_Release(&result);
    }
}

TEST(StringOffsetRange, FollowsTheOffsetConvention)
{
    struct Case {
        int64_t pos, count, n;
        StringOffsetRange expected;
    };
    const Case cases[] = {
        {1, 2, 6, {0, 2, false}},   {0, 2, 6, {0, 2, false}},  {-1, 1, 6, {5, 1, false}},
        {-2, 5, 6, {4, 2, false}},  {3, -2, 6, {2, 2, true}},  {3, -9, 6, {2, 3, true}},
        {99, 1, 6, {6, 0, false}},  {99, -2, 3, {3, 2, true}}, {-99, 1, 6, {0, 1, false}},
        {1, 0, 0, {0, 0, false}},
    };
    for (const Case& c : cases) {
        const StringOffsetRange r = String_OffsetRange(c.pos, c.count, c.n);
        EXPECT_EQ(r.start, c.expected.start) << c.pos << "," << c.count;
        EXPECT_EQ(r.count, c.expected.count) << c.pos << "," << c.count;
        EXPECT_EQ(r.downwards, c.expected.downwards) << c.pos << "," << c.count;
    }
}

} // namespace
