// The text routines under the string built-ins: placeholders, replacement,
// set trimming and the growable text's failure path.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corelib/text_format.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/runtime_error.h"

namespace {

struct FormatCase {
    const char* format;
    std::vector<const char*> args;
    std::string expected;
};

TEST(StringFormatPlaceholders, FillsKnownNumbersAndLeavesTheRest)
{
    const FormatCase cases[] = {
        {"{0} and {1}", {"a", "b"}, "a and b"},
        {"{1}{0}", {"a", "b"}, "ba"},
        {"{0}{0}-{0}", {"x"}, "xx-x"},            // repeated index
        {"{2}", {"a", "b"}, "{2}"},               // missing index stays
        {"{0}", {"{0}"}, "{0}"},                  // inserted text is not scanned again
        {"{0}", {}, "{0}"},                       // empty list: a copy
        {"{01}{00}{0x}{}{", {"z"}, "{01}{00}{0x}{}{"},
        {"{{0}}", {"v"}, "{v}"},
        {"{10}{1}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten1"},
        {"{99999999999999999999999}", {"a"}, "{99999999999999999999999}"},
        {"h\xC3\xA9{0}\xE6\x97\xA5{1}", {"\xC3\x9F", "\xF0\x9F\x98\x80"}, "h\xC3\xA9\xC3\x9F\xE6\x97\xA5\xF0\x9F\x98\x80"},
        // A three-byte lead swallows the brace: placeholders start only at characters.
        {"\xE0{0}", {"a"}, "\xE0{0}"},
        {"ab\xF0", {"a"}, "ab\xF0"},  // a lead cut short by the end
    };
    for (const FormatCase& c : cases) {
        const TextBuilder text = String_FormatPlaceholders(c.format, c.args);
        EXPECT_EQ(std::string(text.Text(), text.Length()), c.expected) << c.format;
    }
    EXPECT_STREQ(String_FormatPlaceholders(nullptr, std::vector<const char*>{"a"}).Text(), "");
}

struct ReplaceCase {
    const char* source;
    const char* find;
    const char* replacement;
    bool all;
    const char* expected;
};

TEST(StringReplaceText, ReplacesAtCharacterStartsOnly)
{
    const ReplaceCase cases[] = {
        {"aaaa", "aa", "b", true, "bb"},
        {"aaaa", "aa", "b", false, "baa"},
        {"aaaa", "", "b", true, "aaaa"},
        {"abc", "abcd", "x", true, "abc"},
        {"a.b.c", ".", "", true, "abc"},
        {"h\xC3\xB6h\xC3\xB6", "\xC3\xB6", "\xE6\x97\xA5", true, "h\xE6\x97\xA5h\xE6\x97\xA5"},
        {"\xC3\xA9", "\xA9", "x", true, "\xC3\xA9"},  // a continuation byte is not a start
        {"", "a", "b", true, ""},
        {"xyz", "z", "{0}", false, "xy{0}"},
    };
    for (const ReplaceCase& c : cases) {
        char* output = nullptr;
        String_ReplaceText(c.source, c.find, c.replacement, c.all, &output);
        ASSERT_NE(output, nullptr) << c.source;
        EXPECT_STREQ(output, c.expected) << c.source << " / " << c.find;
        Mem_Free(output);
    }
    char marker = 0;
    char* untouched = &marker;
    String_ReplaceText(nullptr, "a", "b", true, &untouched);
    EXPECT_EQ(untouched, &marker);
}

// A trim set built without the collector: a record over local values.
class TrimSet {
public:
    explicit TrimSet(std::vector<const char*> texts)
    {
        m_items.resize(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            m_items[i].flags = 0;
            if (texts[i] != nullptr)
                RValue_InitStringCopy(&m_items[i], texts[i]);
            else
                RValue_InitReal(&m_items[i], 7.0);  // a number in the set
        }
        m_record.items = m_items.empty() ? nullptr : m_items.data();
        m_record.length = static_cast<int32_t>(m_items.size());
    }
    ~TrimSet()
    {
        for (RValue& item : m_items)
            RValue_Release(&item);
    }
    const ArrayRecord* Record() const { return &m_record; }

private:
    std::vector<RValue> m_items;
    ArrayRecord m_record{};
};

TEST(StringTrimSet, MeasuresRepetitionsFromEitherEnd)
{
    struct Case {
        const char* text;
        std::vector<const char*> set;
        int32_t start;
        int32_t end;
    };
    const Case cases[] = {
        {"abcabx", {"ab", "c"}, 5, 6},
        {"xcab", {"ab", "c"}, 0, 1},
        {"ababXab", {"ab"}, 4, 5},
        {"aab", {"", "a"}, 2, 3},  // an empty member never matches and never loops
        {"\xC3\xA9\xC3\xA9x\xC3\xA9", {"\xC3\xA9"}, 4, 5},
        {"", {"a"}, 0, 0},
        {"abc", {}, 0, 3},
        {"abc", {"a", nullptr}, -1, -1},  // a number anywhere in the set
    };
    for (const Case& c : cases) {
        TrimSet set(c.set);
        EXPECT_EQ(String_TrimSetStart(c.text, set.Record()), c.start) << c.text;
        EXPECT_EQ(String_TrimSetEnd(c.text, set.Record()), c.end) << c.text;
    }
}

TEST(TextBuilder, ATextTooLongForAStringGoesThroughTheMemoryManagersReport)
{
    Error_ClearLast();
    testing::internal::CaptureStdout();
    TextBuilder text;
    text.Append("kept");
    EXPECT_FALSE(text.Reserve(kTextMaxLength));
    text.Append("lost");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(text.Failed());
    EXPECT_STREQ(Error_GetLastText(), "Memory allocation failed: Attempting to allocate 2147483651 bytes\n");
    EXPECT_STREQ(text.Text(), "kept");
    Error_ClearLast();
}

TEST(TextBuilder, GrowsAndCuts)
{
    TextBuilder text;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        text.Append("\xE6\x97\xA5");
        expected += "\xE6\x97\xA5";
    }
    text.AppendRepeated('-', 3);
    text.Cut(2);
    expected += "-";
    EXPECT_EQ(std::string(text.Text(), text.Length()), expected);
    RValue value;
    value.flags = 0;
    RValue_InitReal(&value, 0.0);
    text.MoveInto(&value);
    EXPECT_EQ(RValue_StringTextOrEmpty(&value), expected);
    EXPECT_EQ(text.Length(), 0u);
    RValue_Release(&value);
}

} // namespace
