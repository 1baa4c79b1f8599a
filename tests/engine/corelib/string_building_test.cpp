// The string building, formatting, splitting and trimming built-ins, called
// through the registry as compiled code calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/runtime/gc_owner.h"
#include "engine/runtime/method_call.h"
#include "engine/vm/entry_points.h"
#include "engine/vm/exceptions.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

class StringBuildingTest : public CorelibTest {
protected:
    void TearDown() override
    {
        s_calls.clear();
        s_throwAt = -1;
        CorelibTest::TearDown();
    }

    // A new array of the given values (which it takes over).
    RValue Array(std::vector<RValue> values)
    {
        RValue array = Undefined();
        for (int32_t i = static_cast<int32_t>(values.size()) - 1; i >= 0; --i) {
            RValue* element = RValue_ArrayElementForWrite(&array, i);
            if (element != nullptr)
                RValue_Assign(element, &values[static_cast<size_t>(i)]);
            GC_PopOwners(1);
        }
        if (values.empty())
            RValue_PrepareArrayWrite(&array, -1);
        for (RValue& value : values)
            RValue_Release(&value);
        return array;
    }
    // The elements' texts; non-strings as "<kind>:<real>".
    static std::vector<std::string> Texts(RValue* array)
    {
        std::vector<std::string> texts;
        EXPECT_EQ(RValue_GetKind(array), static_cast<uint32_t>(VALUE_ARRAY));
        for (int32_t i = 0; const RValue* element = RValue_ArrayElementIfAny(array, i); ++i) {
            if (RValue_GetKind(element) == VALUE_STRING)
                texts.push_back(RValue_StringTextOrEmpty(element));
            else
                texts.push_back("<" + std::to_string(RValue_GetKind(element)) + ">" +
                                std::to_string(static_cast<int>(element->real)));
        }
        return texts;
    }
    std::vector<std::string> CallTexts(const char* name, std::vector<RValue> arguments)
    {
        RValue result = Call(name, std::move(arguments));
        std::vector<std::string> texts = Texts(&result);
        RValue_Release(&result);
        return texts;
    }
    // The last error after the call, and whether the result was undefined.
    std::string CallError(const char* name, std::vector<RValue> arguments, bool* undefined = nullptr)
    {
        Error_ClearLast();
        testing::internal::CaptureStdout();
        RValue result = Call(name, std::move(arguments));
        testing::internal::GetCapturedStdout();
        if (undefined != nullptr)
            *undefined = RValue_GetKind(&result) == VALUE_UNDEFINED;
        RValue_Release(&result);
        std::string text = Error_GetLastText();
        Error_ClearLast();
        return text;
    }
    static RValue Method(CompiledScriptFunction function)
    {
        RValue method;
        method.flags = 0;
        RValue_MakeMethod(&method, function, nullptr);
        return method;
    }

    // What string_foreach's callback saw: (character, position, self).
    struct Seen {
        std::string character;
        double position;
        CInstance* self;
    };
    static inline std::vector<Seen> s_calls;
    static inline int s_throwAt = -1;
    static RValue* Record(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
    {
        EXPECT_EQ(argc, 2);
        s_calls.push_back({RValue_StringTextOrEmpty(args[0]), args[1]->real, self});
        if (static_cast<int>(s_calls.size()) == s_throwAt) {
            RValue thrown;
            thrown.flags = 0;
            RValue_InitStringCopy(&thrown, "stop");
            KZVSLException exception(thrown);
            RValue_Release(&thrown);
            throw exception;
        }
        RValue_SetStringCopy(result, "released by the caller");
        return result;
    }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(StringBuildingTest, StringPrintsOneValueOrFillsAFormat)
{
    struct Case {
        RValue value;
        const char* expected;
    };
    const Case cases[] = {
        {Real(5), "5"},
        {Real(2.5), "2.50"},
        {Real(-0.125), "-0.12"},  // the C runtime rounds an exact half to even
        {Real(1.005), "1.00"},
        {Real(-3), "-3"},
        {Real(1e15), "1000000000000000"},
        {Real(kNaN), "NaN"},
        {Real(kInf), "inf"},
        {Real(-kInf), "-inf"},
        {Text("h\xC3\xA9"), "h\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallText("string", {c.value}), c.expected) << c.expected;

    EXPECT_EQ(CallText("string", {Real(5), Real(6)}), "5");  // not a format: extras ignored
    EXPECT_EQ(CallText("string", {Text("a{0}b{1}"), Real(1), Text("x")}), "a1bx");
    EXPECT_EQ(CallText("string", {Text("{1}"), Real(7)}), "{1}");
    EXPECT_EQ(CallText("string", {Text("{0}{0}/{2}"), Text("\xE6\x97\xA5"), Real(2.5)}), "\xE6\x97\xA5\xE6\x97\xA5/{2}");
    EXPECT_EQ(CallText("string", {Text("{0}")}), "{0}");  // a lone string is its own text
}

std::string HugeText()
{
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", 1e300);
    return text;
}

TEST_F(StringBuildingTest, StringFormatPadsToTotalPlusDecimals)
{
    struct Case {
        RValue value;
        double total;
        double decimals;
        std::string expected;
    };
    const Case cases[] = {
        {Real(3.14159), 5, 2, "    3.14"},
        {Real(42), 3, 0, " 42"},
        {Real(-1.5), 0, 1, "-1.5"},
        {Text("abc"), 5, 2, "abc"},
        {Real(-2.25), 6, 3, "    -2.250"},
        {Real(2.5), 0, 0, "2"},  // printf rounds half to even
        {Real(0.125), -4, -1, "0"},
        {Real(1e20), 0, 0, "100000000000000000000"},
        {Real(kNaN), 5, 0, "  nan"},
        {Real(kInf), 2, 2, "  inf"},
        {Real(-kInf), 0, 0, "-inf"},
        {Real(1), 0, 1200, "1." + std::string(1200, '0')},
        {Real(1e300), 0, 2, HugeText()},  // longer than any fixed buffer
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallText("string_format", {c.value, Real(c.total), Real(c.decimals)}), c.expected) << c.expected;

    // The smallest subnormal needs every one of its 1074 decimals; more only adds zeros.
    const std::string tiny = CallText("string_format", {Real(std::numeric_limits<double>::denorm_min()), Real(0), Real(1200)});
    ASSERT_EQ(tiny.size(), 1202u);
    EXPECT_EQ(tiny.substr(1070, 6), "265625");  // the 1074th decimal is the last one
    EXPECT_EQ(tiny.substr(1076), std::string(126, '0'));
}

TEST_F(StringBuildingTest, AFormatTooLargeForAStringIsAMemoryFailureNotACrash)
{
    bool undefined = false;
    EXPECT_EQ(CallError("string_format", {Real(1), Real(2147483647), Real(2147483647)}, &undefined),
              "Memory allocation failed: Attempting to allocate 4294967296 bytes\n");
    EXPECT_TRUE(undefined);
}

TEST_F(StringBuildingTest, StringExtFillsFromAnArray)
{
    EXPECT_EQ(CallText("string_ext", {Text("{1}-{0}-{1}-{2}"), Array({Text("\xC3\xA9"), Real(2)})}), "2-\xC3\xA9-2-{2}");
    EXPECT_EQ(CallText("string_ext", {Text("none"), Array({})}), "none");
    bool undefined = false;
    EXPECT_EQ(CallError("string_ext", {Real(5), Array({})}, &undefined), "string_ext :: argument 0 is not a string");
    EXPECT_TRUE(undefined);
    EXPECT_EQ(CallError("string_ext", {Text("x"), Real(5)}, &undefined), "string_ext :: argument 1 is not an array");
    EXPECT_TRUE(undefined);
}

TEST_F(StringBuildingTest, ConcatAndJoinTakeTheTextOfEveryKind)
{
    EXPECT_EQ(CallText("string_concat", {Text("a"), Real(1), Real(2.5), Bool(true), Text("\xE6\x97\xA5")}),
              "a12.501\xE6\x97\xA5");
    EXPECT_EQ(CallText("string_join", {Text(", "), Text("a"), Real(1), Bool(true)}), "a, 1, 1");
    EXPECT_EQ(CallText("string_join", {Text("\xC3\xA9")}), "");
    EXPECT_EQ(CallText("string_join", {Text("-"), Text("")}), "");

    struct RangeCase {
        double offset;
        double length;
        const char* concat;
        const char* join;
    };
    const RangeCase cases[] = {
        {-1, -2, "cb", "c+b"},
        {1, 3, "bc", "b+c"},
        {0, 3, "abc", "a+b+c"},
        {-5, 1, "a", "a"},
        {5, 2, "", ""},
        {5, -2, "c", "c"},  // downward from past the end: only what exists
        {0, 0, "", ""},
    };
    for (const RangeCase& c : cases) {
        auto abc = [this] { return Array({Text("a"), Text("b"), Text("c")}); };
        EXPECT_EQ(CallText("string_concat_ext", {abc(), Real(c.offset), Real(c.length)}), c.concat)
            << c.offset << " " << c.length;
        EXPECT_EQ(CallText("string_join_ext", {Text("+"), abc(), Real(c.offset), Real(c.length)}), c.join)
            << c.offset << " " << c.length;
    }
    EXPECT_EQ(CallText("string_concat_ext", {Array({Text("a"), Text("b"), Text("c")}), Real(1)}), "bc");
    EXPECT_EQ(CallText("string_join_ext", {Text(","), Array({Text(""), Text("")})}), ",");
}

TEST_F(StringBuildingTest, ConcatAndJoinReportTheirExactErrors)
{
    struct Case {
        const char* name;
        std::vector<RValue> arguments;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"string_concat", {}, "string_concat :: needs at least 1 argument to operate on"});
    cases.push_back({"string_concat_ext", {Text("abc")}, "string_build_ext :: argument 0 is not an array"});
    cases.push_back({"string_join_ext", {Text(","), Text("abc")}, "string_build_ext :: argument 1 is not an array"});
    cases.push_back({"string_split_ext", {Text("a,b"), Text(",")}, "string_split_ext :: argument 1 is not an array"});
    for (Case& c : cases) {
        bool undefined = false;
        EXPECT_EQ(CallError(c.name, std::move(c.arguments), &undefined), c.message);
        EXPECT_TRUE(undefined) << c.name;
    }
    // A value with no text: the getter's report, then the empty text in its place.
    RValue null = Undefined();
    null.kind = VALUE_NULL;
    EXPECT_EQ(CallError("string_concat", {Text("a"), null}), "string_concat argument 2 incorrect type (null) expecting a String (KZGS)");
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallText("string_concat", {Text("a"), null, Text("b")}), "ab");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(CallError("string_split", {Text("a,b"), Text(","), Bool(false), Array({})}),
              "string_split argument 4 incorrect type (array) expecting a Number (KZGR)");
}

TEST_F(StringBuildingTest, SplitCutsAtCharacterStarts)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(CallTexts("string_split", {Text("a,,b"), Text(",")}), (Pieces{"a", "", "b"}));
    EXPECT_EQ(CallTexts("string_split", {Text("a,,b"), Text(","), Bool(true)}), (Pieces{"a", "b"}));
    EXPECT_EQ(CallTexts("string_split", {Text("a,b,c"), Text(","), Bool(false), Real(1)}), (Pieces{"a", "b,c"}));
    EXPECT_EQ(CallTexts("string_split", {Text("abc"), Text("")}), (Pieces{"abc"}));
    EXPECT_EQ(CallTexts("string_split", {Text(","), Text(",")}), (Pieces{"", ""}));
    EXPECT_EQ(CallTexts("string_split", {Text(""), Text(",")}), (Pieces{""}));
    EXPECT_EQ(CallTexts("string_split", {Text(""), Text(","), Bool(true)}), (Pieces{}));
    EXPECT_EQ(CallTexts("string_split", {Text("a,b"), Text(","), Bool(false), Real(0)}), (Pieces{"a,b"}));
    // Multi-byte pieces and delimiters.
    EXPECT_EQ(CallTexts("string_split", {Text("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC"),
                                         Text("\xE6\x9C\xAC")}),
              (Pieces{"\xE6\x97\xA5", "\xE8\xAA\x9E\xE6\x97\xA5", ""}));
    EXPECT_EQ(CallTexts("string_split", {Text("\xC3\xA9 \xC3\xBC  x"), Text(" "), Bool(true)}),
              (Pieces{"\xC3\xA9", "\xC3\xBC", "x"}));
    // A delimiter byte inside a character is no cut; the same byte standing
    // alone is a character of its own and is.
    EXPECT_EQ(CallTexts("string_split", {Text("\xC3\xA9"), Text("\xA9")}), (Pieces{"\xC3\xA9"}));
    EXPECT_EQ(CallTexts("string_split", {Text("\xC3\xA9\xA9"), Text("\xA9")}), (Pieces{"\xC3\xA9", ""}));
    // Nothing to split by: the argument itself, whatever its kind.
    EXPECT_EQ(CallTexts("string_split", {Real(12), Text("")}), (Pieces{"<0>12"}));

    EXPECT_EQ(CallTexts("string_split_ext", {Text("a-b_c"), Array({Text("-"), Text("_")})}), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(CallTexts("string_split_ext", {Text("a--b-c"), Array({Text("--"), Text("-")}), Bool(false), Real(2)}),
              (Pieces{"a", "b", "c"}));
    EXPECT_EQ(CallTexts("string_split_ext", {Text("a-b-c"), Array({Text("-")}), Bool(false), Real(1)}),
              (Pieces{"a", "b-c"}));
    EXPECT_EQ(CallTexts("string_split_ext", {Text("x\xC3\xA9y\xE2\x80\x94z"), Array({Text(""), Text("\xE2\x80\x94"), Text("\xC3\xA9")})}),
              (Pieces{"x", "y", "z"}));
    EXPECT_EQ(CallTexts("string_split_ext", {Text("a-b"), Array({})}), (Pieces{"a-b"}));
    EXPECT_EQ(CallTexts("string_split_ext", {Text("-a-"), Array({Text("-")}), Bool(true)}), (Pieces{"a"}));
}

TEST_F(StringBuildingTest, TrimRemovesUnicodeWhitespaceOrSetTexts)
{
    // Space, tab, U+00A0 and U+3000 around text that holds inner blanks.
    const char* padded = " \t\xC2\xA0\xE3\x80\x80h\xC3\xA9 w\xC3\xB6rld\xE3\x80\x80\xC2\xA0\t ";
    EXPECT_EQ(CallText("string_trim", {Text(padded)}), "h\xC3\xA9 w\xC3\xB6rld");
    EXPECT_EQ(CallText("string_trim_start", {Text(padded)}), "h\xC3\xA9 w\xC3\xB6rld\xE3\x80\x80\xC2\xA0\t ");
    EXPECT_EQ(CallText("string_trim_end", {Text(padded)}), " \t\xC2\xA0\xE3\x80\x80h\xC3\xA9 w\xC3\xB6rld");
    EXPECT_EQ(CallText("string_trim", {Text(" \xE3\x80\x80 ")}), "");
    EXPECT_EQ(CallText("string_trim", {Real(5)}), "5");

    EXPECT_EQ(CallText("string_trim", {Text("ababXab"), Array({Text("ab")})}), "X");
    EXPECT_EQ(CallText("string_trim_start", {Text("ababXab"), Array({Text("ab")})}), "Xab");
    EXPECT_EQ(CallText("string_trim_end", {Text("ababXab"), Array({Text("ab")})}), "ababX");
    EXPECT_EQ(CallText("string_trim", {Text("\xC3\xA9-x-\xC3\xA9"), Array({Text("-"), Text("\xC3\xA9")})}), "x");
    EXPECT_EQ(CallText("string_trim", {Text("abab"), Array({Text("ab")})}), "");
    EXPECT_EQ(CallText("string_trim", {Text("xx"), Array({Text("")})}), "xx");
}

TEST_F(StringBuildingTest, TrimReportsItsExactErrorsAndLeavesUndefined)
{
    struct Case {
        const char* name;
        int argc;  // 0 or 3: a count error; 2: a set holding a number
        const char* message;
    };
    const Case cases[] = {
        {"string_trim", 0, "string_trim :: function expects either 1 or 2 arguments"},
        {"string_trim", 3, "string_trim :: function expects either 1 or 2 arguments"},
        {"string_trim", 2, "string_trim :: argument1 should be an array of strings"},
        {"string_trim_start", 3, "string_trim_start:: function expects either 1 or 2 arguments"},
        {"string_trim_start", 2, "string_trim_start :: argument1 should be an array of strings"},
        {"string_trim_end", 0, "string_trim_end :: function expects either 1 or 2 arguments"},
        {"string_trim_end", 2, "string_trim_end :: argument1 should be an array of strings"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> arguments;
        if (c.argc == 2)
            arguments = {Text("a1"), Array({Text("a"), Real(1)})};
        else if (c.argc == 3)
            arguments = {Text(" a "), Array({}), Real(0)};
        bool undefined = false;
        EXPECT_EQ(CallError(c.name, std::move(arguments), &undefined), c.message);
        EXPECT_TRUE(undefined) << c.name;
    }
    bool undefined = false;
    EXPECT_EQ(CallError("string_trim", {Text(" a "), Real(3)}, &undefined), "string_trim :: argument 1 is not an array");
    EXPECT_TRUE(undefined);
}

TEST_F(StringBuildingTest, ReplaceWorksOnBytesAtCharacterStarts)
{
    EXPECT_EQ(CallText("string_replace", {Text("aaaa"), Text("aa"), Text("b")}), "baa");
    EXPECT_EQ(CallText("string_replace_all", {Text("aaaa"), Text("aa"), Text("b")}), "bb");
    EXPECT_EQ(CallText("string_replace_all", {Text("aaaa"), Text(""), Text("b")}), "aaaa");
    EXPECT_EQ(CallText("string_replace_all", {Text("n\xC3\xB6 n\xC3\xB6"), Text("\xC3\xB6"), Text("o")}), "no no");
    EXPECT_EQ(CallText("string_replace", {Real(1.5), Text("."), Text(",")}), "1,50");
}

TEST_F(StringBuildingTest, ForeachCallsBackPerCharacterInRangeOrder)
{
    struct Case {
        std::vector<double> range;  // position, length (optional)
        std::vector<std::pair<std::string, double>> expected;
    };
    const Case cases[] = {
        {{}, {{"a", 1}, {"\xC3\xB1", 2}, {"\xE6\x97\xA5", 3}, {"b", 4}}},
        {{3, -2}, {{"\xE6\x97\xA5", 3}, {"\xC3\xB1", 2}}},
        {{-1}, {{"b", 4}}},
        {{0, 2}, {{"a", 1}, {"\xC3\xB1", 2}}},
        {{2, 100}, {{"\xC3\xB1", 2}, {"\xE6\x97\xA5", 3}, {"b", 4}}},
        {{-2, -100}, {{"\xE6\x97\xA5", 3}, {"\xC3\xB1", 2}, {"a", 1}}},
        {{10, -2}, {{"b", 4}}},  // the place past the end is skipped
        {{10}, {}},
        {{1, 0}, {}},
    };
    for (const Case& c : cases) {
        s_calls.clear();
        std::vector<RValue> arguments{Text("a\xC3\xB1\xE6\x97\xA5" "b"), Method(Record)};
        for (double number : c.range)
            arguments.push_back(Real(number));
        RValue result = Call("string_foreach", std::move(arguments));
        EXPECT_EQ(RValue_GetKind(&result), static_cast<uint32_t>(VALUE_UNDEFINED));
        std::vector<std::pair<std::string, double>> seen;
        for (const Seen& call : s_calls) {
            seen.emplace_back(call.character, call.position);
            EXPECT_EQ(call.self, Self());
        }
        EXPECT_EQ(seen, c.expected) << (c.range.empty() ? 0 : c.range[0]);
    }
    s_calls.clear();
    Call("string_foreach", {Text(""), Method(Record)});
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(StringBuildingTest, ForeachStopsAtACallbackThatThrowsAndReleasesItsValues)
{
    s_throwAt = 2;
    // Called directly so that the arguments are released after the throw too.
    RValue arguments[2] = {Text("x\xC3\xA9z"), Method(Record)};
    RValue* pointers[2] = {&arguments[0], &arguments[1]};
    RValue result = Undefined();
    bool caught = false;
    try {
        CallBuiltinByIndex(Self(), Self(), &result, 2, BuiltinFunction_FindIndex("string_foreach"), pointers);
    } catch (const KZVSLException& exception) {
        caught = true;
        EXPECT_STREQ(RValue_StringTextOrEmpty(&exception.Value()), "stop");
    }
    RValue_Release(&result);
    for (RValue& argument : arguments)
        RValue_Release(&argument);
    EXPECT_TRUE(caught);
    ASSERT_EQ(s_calls.size(), 2u);
    EXPECT_EQ(s_calls[1].character, "\xC3\xA9");
}

TEST_F(StringBuildingTest, ForeachReportsAValueThatCannotBeCalled)
{
    bool undefined = false;
    EXPECT_EQ(CallError("string_foreach", {Text("abc"), Text("f")}, &undefined),
              "string_foreach :: argument 1 is neither a method or a function");
    EXPECT_TRUE(undefined);
    EXPECT_TRUE(s_calls.empty());
}

} // namespace
