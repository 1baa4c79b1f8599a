#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_priority.h"
#include "engine/ds/ds_proxy.h"
#include "engine/ds/ds_stack_queue.h"
#include "engine/ds/ds_text_format.h"
#include "engine/io/byte_stream.h"
#include "engine/platform/console.h"
#include "engine/runtime/memory_manager.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

class RecordingConsole final : public tagIConsole {
public:
    void Output(const char* format, ...) override
    {
        char buffer[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text += buffer;
    }
    std::string text;
};

// Builds a record by hand, for texts the writers never make.
class Record {
public:
    Record& I32(int32_t v)
    {
        m_stream.WriteInt32(v);
        return *this;
    }
    Record& I64(int64_t v)
    {
        m_stream.WriteInt64(v);
        return *this;
    }
    Record& D(double v)
    {
        m_stream.WriteDouble(v);
        return *this;
    }
    Record& S(const char* v)
    {
        m_stream.WriteString(v);
        return *this;
    }
    std::string Hex() const
    {
        char* hex = m_stream.ToHex();
        std::string text = hex != nullptr ? hex : "";
        Mem_Free(hex);
        return text;
    }

private:
    ByteStream m_stream;
};

class TextFormatTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        m_savedDebug = DebugConsole;
        DebugConsole = &m_console;
    }
    void TearDown() override
    {
        DebugConsole = m_savedDebug;
        DsTest::TearDown();
    }

    // A value as text: reals as %g, strings quoted, arrays in brackets, other
    // kinds by name and payload.
    static std::string Describe(const RValue* v)
    {
        char buffer[64];
        switch (v->kind) {
        case VALUE_REAL:
            std::snprintf(buffer, sizeof buffer, "%g", v->real);
            return buffer;
        case VALUE_STRING:
            return RValue_StringText(v) == nullptr ? "'<null>'" : std::string("'") + RValue_StringText(v) + "'";
        case VALUE_ARRAY: {
            std::string text = "[";
            for (int32_t i = 0; v->arr != nullptr && i < v->arr->length; ++i)
                text += (i > 0 ? "," : "") + Describe(&v->arr->items[i]);
            return text + "]";
        }
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_BOOL:
            std::snprintf(buffer, sizeof buffer, "bool:%g", v->real);
            return buffer;
        case VALUE_INT32:
            std::snprintf(buffer, sizeof buffer, "i32:%d", v->i32);
            return buffer;
        case VALUE_INT64:
        case VALUE_PTR:
        case VALUE_REF:
            std::snprintf(buffer, sizeof buffer, "k%u:%lld", v->kind, static_cast<long long>(v->i64));
            return buffer;
        default:
            std::snprintf(buffer, sizeof buffer, "kind:%#x", v->kind);
            return buffer;
        }
    }
    static std::string Items(const CDS_List& list)
    {
        std::string text;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            text += (i > 0 ? " " : "") + Describe(list.GetItem(i));
        return text;
    }
    template <typename C>
    static std::string Written(const C& container)
    {
        RValue result = Undefined();
        container.WriteText(&result);
        std::string text = RValue_StringTextOrEmpty(&result);
        RValue_Release(&result);
        return text;
    }
    static RValue Raw(uint32_t kind, int64_t payload)
    {
        RValue v;
        v.i64 = payload;
        v.flags = 0;
        v.kind = kind;
        return v;
    }
    // [1, [2]]
    static RValue NestedArray()
    {
        RValue outer = NewArray(nullptr);
        RValue inner = NewArray(nullptr);
        RValue one = Real(1);
        RValue two = Real(2);
        ArrayRecord_SetGrow(&inner, &two, nullptr, 0);
        ArrayRecord_SetGrow(&outer, &one, nullptr, 0);
        ArrayRecord_SetGrow(&outer, &inner, nullptr, 1);
        RValue_Release(&inner);
        return outer;
    }
    // One value of every kind the format carries.
    static std::vector<RValue> EveryKind()
    {
        std::vector<RValue> values = {Real(-2.5), Str("text"), NestedArray(), Raw(VALUE_PTR, 0x1234),
                                      Raw(VALUE_INT64, -5000000000LL), Raw(VALUE_REF, 0x0200000100000007LL),
                                      Raw(VALUE_INT32, -7), Undefined(), Raw(VALUE_BOOL, 0), Str("")};
        values[8].real = 1.0;
        return values;
    }
    static void ReleaseAll(std::vector<RValue>& values)
    {
        for (RValue& v : values)
            RValue_Release(&v);
    }

    RecordingConsole m_console;
    tagIConsole* m_savedDebug = nullptr;
};

// ---------------------------------------------------------------------------
// The byte stream

TEST(ByteStreamTest, WritesLittleEndianAndReadsZerosPastTheEnd)
{
    ByteStream out;
    out.WriteInt32(0x01020304);
    out.WriteInt64(-2);
    out.WriteDouble(1.0);
    out.WriteString("ab");
    out.WriteString(nullptr);
    char* hex = out.ToHex();
    EXPECT_STREQ(hex, "04030201FEFFFFFFFFFFFFFF000000000000F03F02000000616200000000");

    ByteStream in;
    in.FromHex(hex);
    Mem_Free(hex);
    EXPECT_EQ(in.ReadInt32(), 0x01020304);
    EXPECT_EQ(in.ReadInt64(), -2);
    EXPECT_EQ(in.ReadDouble(), 1.0);
    char* text = in.ReadString();
    EXPECT_STREQ(text, "ab");
    Mem_Free(text);
    EXPECT_EQ(in.ReadString(), nullptr);
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(in.ReadInt64(), 0);
    EXPECT_EQ(in.ReadDouble(), 0.0);

    ByteStream empty;
    EXPECT_EQ(empty.ToHex(), nullptr);
}

TEST(ByteStreamTest, HexParsingStopsAtTheFirstNonDigitOrALoneDigit)
{
    struct Case {
        const char* text;
        int32_t bytes;
        int32_t firstInt;
    };
    const Case cases[] = {
        {"0a0B0c0D", 4, 0x0D0C0B0A}, {"0A0B0C0D0", 4, 0x0D0C0B0A}, {"0A0BxC0D", 2, 0x0B0A},
        {"", 0, 0},                  {"G1", 0, 0},                 {"0A 0B", 1, 0x0A},
    };
    for (const Case& c : cases) {
        ByteStream stream;
        stream.FromHex(c.text);
        EXPECT_EQ(stream.Capacity(), c.bytes) << c.text;
        // A partial read counts its missing bytes as 0.
        EXPECT_EQ(stream.ReadInt32(), c.firstInt) << c.text;
    }
}

TEST(ByteStreamTest, AStringLengthBeyondTheBytesIsClampedToWhatRemains)
{
    ByteStream stream;
    stream.FromHex(Record().I32(0x7FFFFFFF).Hex().append("6162").c_str());
    char* text = stream.ReadString();
    EXPECT_STREQ(text, "ab");
    Mem_Free(text);
    stream.FromHex(Record().I32(-3).Hex().c_str());
    EXPECT_EQ(stream.ReadString(), nullptr);
}

// ---------------------------------------------------------------------------
// Exact texts

TEST_F(TextFormatTest, WritersProduceTheDocumentedTexts)
{
    CDS_List list;
    EXPECT_EQ(Written(list), "2F01000000000000");
    RValue one = Real(1);
    RValue ab = Str("ab");
    list.Add(&one);
    list.Add(&ab);
    RValue_Release(&ab);
    EXPECT_EQ(Written(list), "2F0100000200000000000000000000000000F03F01000000020000006162");

    CDS_HashMap map;
    EXPECT_EQ(Written(map), "9301000000000000");

    CDS_CellGrid grid(2, 1);
    RValue five = Real(5);
    RValue six = Real(6);
    grid.SetCell(0, 0, &five);
    grid.SetCell(1, 0, &six);
    EXPECT_EQ(Written(grid), Record().I32(603).I32(2).I32(1).I32(0).D(5).I32(0).D(6).Hex());

    CDS_List nested;
    RValue array = NestedArray();
    nested.Add(&array);
    RValue_Release(&array);
    EXPECT_EQ(Written(nested), Record().I32(303).I32(1).I32(2).I32(2).I32(0).D(1).I32(2).I32(1).I32(0).D(2).Hex());
}

TEST_F(TextFormatTest, GridCellsAreWrittenColumnByColumn)
{
    CDS_CellGrid grid(2, 2);
    for (int32_t x = 0; x < 2; ++x) {
        for (int32_t y = 0; y < 2; ++y) {
            RValue v = Real(10 * x + y);
            grid.SetCell(x, y, &v);
        }
    }
    Record expected;
    expected.I32(603).I32(2).I32(2);
    for (double cell : {0.0, 1.0, 10.0, 11.0})
        expected.I32(0).D(cell);
    EXPECT_EQ(Written(grid), expected.Hex());
}

// ---------------------------------------------------------------------------
// Round trips

TEST_F(TextFormatTest, EveryContainerRoundTripsEveryValueKind)
{
    std::vector<RValue> values = EveryKind();
    const std::string expected =
        "-2.5 'text' [1,[2]] k3:4660 k10:-5000000000 k15:144115192370823175 i32:-7 undefined bool:1 ''";

    CDS_List list;
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_Priority priority;
    CDS_HashMap map;
    CDS_CellGrid grid(2, static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        list.Add(&values[i]);
        stack.Push(&values[i]);
        queue.Enqueue(&values[i]);
        RValue p = Real(static_cast<double>(i));
        priority.Add(&values[i], &p);
        RValue key = Real(static_cast<double>(i));
        map.Add(&key, &values[i]);
        grid.SetCell(1, static_cast<int32_t>(i), &values[i]);
    }
    RValue taken = *queue.Dequeue();  // a dequeued slot is written too
    RValue_Release(&taken);

    CDS_List listBack;
    ASSERT_TRUE(listBack.ReadText(Written(list).c_str(), false));
    EXPECT_EQ(Items(listBack), expected);
    EXPECT_EQ(Written(listBack), Written(list));

    CDS_Stack stackBack;
    ASSERT_TRUE(stackBack.ReadText(Written(stack).c_str(), false));
    EXPECT_EQ(Written(stackBack), Written(stack));
    EXPECT_EQ(Describe(stackBack.Top()), "''");

    CDS_Queue queueBack;
    ASSERT_TRUE(queueBack.ReadText(Written(queue).c_str(), false));
    EXPECT_EQ(queueBack.m_head, queue.m_head);
    EXPECT_EQ(queueBack.m_tail, queue.m_tail);
    EXPECT_EQ(queueBack.Size(), static_cast<int32_t>(values.size()) - 1);
    EXPECT_EQ(Describe(queueBack.Head()), "'text'");
    EXPECT_EQ(Written(queueBack), Written(queue));

    CDS_Priority priorityBack;
    ASSERT_TRUE(priorityBack.ReadText(Written(priority).c_str(), false));
    EXPECT_EQ(Written(priorityBack), Written(priority));
    EXPECT_EQ(Describe(priorityBack.FindMax()), "''");

    CDS_HashMap mapBack;
    ASSERT_TRUE(mapBack.ReadText(Written(map).c_str()));
    EXPECT_EQ(mapBack.Size(), map.Size());
    EXPECT_EQ(Written(mapBack), Written(map));
    RValue key = Real(2);
    ASSERT_NE(mapBack.Find(&key), nullptr);
    EXPECT_EQ(Describe(&mapBack.Find(&key)->value), "[1,[2]]");

    CDS_CellGrid gridBack(1, 1);
    ASSERT_TRUE(gridBack.ReadText(Written(grid).c_str(), false));
    EXPECT_EQ(gridBack.Width(), 2);
    EXPECT_EQ(gridBack.Height(), static_cast<int32_t>(values.size()));
    EXPECT_EQ(Written(gridBack), Written(grid));
    EXPECT_EQ(Describe(gridBack.Cell(1, 2)), "[1,[2]]");
    EXPECT_EQ(Describe(gridBack.Cell(0, 2)), "0");

    ReleaseAll(values);
}

TEST_F(TextFormatTest, ArraysReadBackHeldByTheContainersProxy)
{
    CDS_List list;
    RValue array = NestedArray();
    list.Add(&array);
    RValue_Release(&array);
    const std::string text = Written(list);

    CDS_List back;
    ASSERT_TRUE(back.ReadText(text.c_str(), false));
    ASSERT_NE(back.m_proxy, nullptr);
    CWeakRef* watch = Watch(back.GetItem(0)->arr->thing);
    GC_CollectAll();
    Collect(0);
    EXPECT_FALSE(Freed(watch));
    back.Clear();
    GC_CollectAll();
    EXPECT_TRUE(Freed(watch));

    // A text of plain values makes no proxy.
    CDS_List plain;
    ASSERT_TRUE(plain.ReadText("2F0100000100000000000000000000000000F03F", false));
    EXPECT_EQ(plain.m_proxy, nullptr);

    // A grid keeps the proxy it already has and owns what it reads.
    CDS_CellGrid grid(1, 1);
    RValue held = NewArray(nullptr);
    grid.SetCell(0, 0, &held);
    RValue_Release(&held);
    DS_GCProxy* proxy = grid.Proxy();
    ASSERT_NE(proxy, nullptr);
    CDS_CellGrid source(1, 1);
    RValue nested = NestedArray();
    source.SetCell(0, 0, &nested);
    RValue_Release(&nested);
    ASSERT_TRUE(grid.ReadText(Written(source).c_str(), false));
    EXPECT_EQ(grid.Proxy(), proxy);
    CWeakRef* cell = Watch(grid.Cell(0, 0)->arr->thing);
    GC_CollectAll();
    Collect(0);
    EXPECT_FALSE(Freed(cell));
    EXPECT_EQ(Describe(grid.Cell(0, 0)), "[1,[2]]");
}

TEST_F(TextFormatTest, MarkersAreNotWrittenSoMarkedValuesReadBackAsPlainIndices)
{
    CDS_List list;
    RValue mapIndex = Raw(VALUE_REAL | kDsMarkerMap, 0);
    mapIndex.real = 3;
    list.Add(&mapIndex);
    CDS_HashMap map;
    RValue key = Str("child");
    RValue listIndex = Raw(VALUE_REAL | kDsMarkerList, 0);
    listIndex.real = 4;
    map.Add(&key, &listIndex);

    CDS_List listBack;
    ASSERT_TRUE(listBack.ReadText(Written(list).c_str(), false));
    EXPECT_EQ(listBack.GetItem(0)->kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(listBack.GetItem(0)->real, 3.0);
    CDS_HashMap mapBack;
    ASSERT_TRUE(mapBack.ReadText(Written(map).c_str()));
    ASSERT_NE(mapBack.Find(&key), nullptr);
    EXPECT_EQ(mapBack.Find(&key)->value.kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(mapBack.Find(&key)->value.real, 4.0);
    RValue_Release(&key);
    // The markers would otherwise make these clears destroy containers.
    list.m_values[0].kind = VALUE_REAL;
    map.Clear();
}

TEST_F(TextFormatTest, UnsupportedKindsAreWrittenBareAndReadBackUndefined)
{
    CDS_List list;
    RValue one = Real(1);
    RValue structValue = NewStructValue(nullptr);
    RValue two = Real(2);
    list.Add(&one);
    list.Add(&structValue);
    list.Add(&two);
    RValue_Release(&structValue);
    const std::string text = Written(list);
    EXPECT_EQ(m_console.text, "Attempting to WriteValue for unsupported type 6\n");
    EXPECT_EQ(text, Record().I32(303).I32(3).I32(0).D(1).I32(6).I32(0).D(2).Hex());

    m_console.text.clear();
    CDS_List back;
    ASSERT_TRUE(back.ReadText(text.c_str(), false));
    EXPECT_EQ(Items(back), "1 undefined 2");
    EXPECT_EQ(m_console.text, "Attempting to ReadValue for unsupported type 6\n");
}

// ---------------------------------------------------------------------------
// Reading modes

TEST_F(TextFormatTest, EachVersionReadsItsOwnValueLayout)
{
    struct Case {
        const char* name;
        int32_t header;
        bool legacy;
        std::string values;  // the hex of one value record
        std::string expected;
    };
    const Case cases[] = {
        // Current layout (x03).
        {"current real", 303, false, Record().I32(0).D(2.5).Hex(), "2.5"},
        {"current empty string", 303, false, Record().I32(1).I32(0).Hex(), "''"},
        {"current int32", 303, false, Record().I32(7).I32(-9).Hex(), "i32:-9"},
        {"current bool", 303, false, Record().I32(13).D(1).Hex(), "bool:1"},
        {"current array", 303, false, Record().I32(2).I32(2).I32(0).D(1).I32(1).S("x").Hex(), "[1,'x']"},
        {"current object kind", 303, false, Record().I32(6).Hex(), "undefined"},
        {"current marked kind", 303, false, Record().I32(static_cast<int32_t>(0x80000000u)).Hex(), "undefined"},
        // Second version (x02): a one-row array is 1, then the length.
        {"second one row", 302, false, Record().I32(2).I32(1).I32(2).I32(0).D(1).I32(0).D(2).Hex(), "[1,2]"},
        {"second rows", 302, false, Record().I32(2).I32(2).I32(1).I32(0).D(1).I32(0).Hex(), "[[1],[]]"},
        {"second int64", 302, false, Record().I32(10).I64(5).Hex(), "k10:5"},
        // First version (x01): rows always; other kinds keep a zero payload.
        {"first rows", 301, false, Record().I32(2).I32(1).I32(2).I32(0).D(3).I32(1).S("y").Hex(), "[[3,'y']]"},
        {"first empty string", 301, false, Record().I32(1).I32(0).Hex(), "'<null>'"},
        {"first int32 kind", 301, false, Record().I32(7).Hex(), "i32:0"},
        {"first object kind", 301, false, Record().I32(6).Hex(), "undefined"},
        // Legacy layout: kind, double and string; the value is the string.
        {"legacy", 303, true, Record().I32(0).D(4).S("four").Hex(), "'four'"},
        {"legacy empty", 301, true, Record().I32(0).D(4).I32(0).Hex(), "''"},
    };
    for (const Case& c : cases) {
        // The record, then a real 8 that must still be read in step.
        std::string text = Record().I32(c.header).I32(2).Hex() + c.values;
        text += c.legacy ? Record().I32(0).D(0).S("after").Hex() : Record().I32(0).D(8).Hex();
        CDS_List list;
        ASSERT_TRUE(list.ReadText(text.c_str(), c.legacy)) << c.name;
        EXPECT_EQ(Items(list), c.expected + (c.legacy ? " 'after'" : " 8")) << c.name;
    }
}

TEST_F(TextFormatTest, HeadersSelectTheContainerAndTheVersion)
{
    const std::string list = "2F01000000000000";  // 303, empty
    CDS_Stack stack;
    RValue one = Real(1);
    stack.Push(&one);
    EXPECT_FALSE(stack.ReadText(list.c_str(), false));
    EXPECT_EQ(stack.Size(), 1);  // refused: unchanged

    struct Case {
        int32_t header;
        int32_t base;
        bool legacy;
        int32_t mode;
    };
    const Case cases[] = {
        {101, kDsTextStack, false, kDsTextModeFirst},   {102, kDsTextStack, false, kDsTextModeSecond},
        {103, kDsTextStack, false, kDsTextModeCurrent}, {603, kDsTextGrid, true, kDsTextModeLegacy},
        {100, kDsTextStack, false, -1},                 {104, kDsTextStack, false, -1},
        {203, kDsTextStack, true, -1},                  {0, kDsTextMap, false, -1},
        {INT32_MIN + 3, kDsTextGrid, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DsText_ModeForHeader(c.header, c.base, c.legacy), c.mode) << c.header;
}

TEST_F(TextFormatTest, ReadingReplacesWhatTheContainerHeld)
{
    CDS_List list;
    for (double d : {7.0, 8.0, 9.0}) {
        RValue v = Real(d);
        list.Add(&v);
    }
    ASSERT_TRUE(list.ReadText("2F0100000200000000000000000000000000F03F01000000020000006162", false));
    EXPECT_EQ(Items(list), "1 'ab'");
    CDS_Queue queue;
    RValue v = Real(5);
    queue.Enqueue(&v);
    ASSERT_TRUE(queue.ReadText(Record().I32(203).I32(0).I32(0).I32(0).Hex().c_str(), false));
    EXPECT_TRUE(queue.IsEmpty());
    queue.Enqueue(&v);  // still usable after reading an empty queue
    EXPECT_EQ(Describe(queue.Head()), "5");
}

// ---------------------------------------------------------------------------
// Short and bad texts

TEST_F(TextFormatTest, ATextThatEndsEarlyReadsZeros)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"2F010000", ""},                                            // the count is missing: 0
        {"2F01000001000000010000000200", "''"},                      // the string's length is cut
        {Record().I32(303).I32(1).I32(1).I32(1000).Hex() + "6162", "'ab'"},  // the string's bytes are cut
        {"2F0100000100000000000000000000000000F0", "3.64556e-304"},  // the double's last byte is cut
        {"2F01000000000000F", ""},                                   // a lone last digit ends the record
        {"2F010000zz01000000", ""},                                  // a non-digit ends it too
    };
    for (const Case& c : cases) {
        CDS_List list;
        ASSERT_TRUE(list.ReadText(c.text.c_str(), false)) << c.text;
        EXPECT_EQ(Items(list), c.expected) << c.text;
    }
}

TEST_F(TextFormatTest, CountsTheBytesCannotHoldAreRefusedAndTheContainerKept)
{
    struct Case {
        const char* name;
        std::string text;
    };
    std::string deep = Record().I32(303).I32(1).Hex();
    for (int32_t i = 0; i <= kDsTextMaxDepth; ++i)
        deep += Record().I32(2).I32(1).Hex();
    const Case lists[] = {
        {"huge count", Record().I32(303).I32(0x7FFFFFFF).Hex()},
        {"negative count", Record().I32(303).I32(-1).Hex()},
        // Every value record holds at least its 4-byte kind.
        {"count past the values", Record().I32(303).I32(4).I32(0).D(1).Hex()},
        {"array count", Record().I32(303).I32(1).I32(2).I32(0x40000000).Hex()},
        {"negative array count", Record().I32(303).I32(1).I32(2).I32(-4).Hex()},
        {"second version rows", Record().I32(302).I32(1).I32(2).I32(3).I32(0x7FFFFFF0).Hex()},
        {"first version rows", Record().I32(301).I32(1).I32(2).I32(0x10000000).Hex()},
        {"nesting too deep", deep},
        {"wrong header", Record().I32(403).I32(0).Hex()},
        {"no text", ""},
    };
    for (const Case& c : lists) {
        CDS_List list;
        RValue v = Real(42);
        list.Add(&v);
        EXPECT_FALSE(list.ReadText(c.text.c_str(), false)) << c.name;
        EXPECT_EQ(Items(list), "42") << c.name;
    }

    CDS_CellGrid grid(1, 1);
    const std::string grids[] = {
        Record().I32(603).I32(0x10000).I32(0x10000).Hex(),  // cells overflow 32 bits
        Record().I32(603).I32(1000).I32(1000).Hex(),        // a million cells in no bytes
    };
    for (const std::string& text : grids) {
        EXPECT_FALSE(grid.ReadText(text.c_str(), false));
        EXPECT_EQ(grid.Width(), 1);
        EXPECT_EQ(grid.Height(), 1);
    }
    ASSERT_TRUE(grid.ReadText(Record().I32(603).I32(-3).I32(5).Hex().c_str(), false));
    EXPECT_EQ(grid.Width(), 0);
    // A zero side holds no cells, however long the other side claims to be.
    const std::string flat = Record().I32(603).I32(0x7FFFFFFF).I32(0).Hex();
    ASSERT_TRUE(grid.ReadText(flat.c_str(), false));
    EXPECT_EQ(Written(grid), flat);

    CDS_Queue queue;
    const std::string queues[] = {
        Record().I32(203).I32(1).I32(2).I32(2).I32(0).D(0).I32(0).D(0).Hex(),  // head after tail
        Record().I32(203).I32(3).I32(0).I32(2).I32(0).D(0).I32(0).D(0).Hex(),  // tail past the storage
        Record().I32(203).I32(0).I32(-1).I32(0).Hex(),                         // negative head
    };
    for (const std::string& text : queues)
        EXPECT_FALSE(queue.ReadText(text.c_str(), false)) << text;

    CDS_Priority priority;
    EXPECT_FALSE(priority.ReadText(Record().I32(503).I32(2).I32(0).D(1).Hex().c_str(), false));

    // A map is cleared first, whatever the text.
    CDS_HashMap map;
    RValue key = Real(1);
    map.Add(&key, &key);
    EXPECT_FALSE(map.ReadText(Record().I32(403).I32(0x7FFFFFFF).Hex().c_str()));
    EXPECT_EQ(map.Size(), 0);
    map.Add(&key, &key);
    EXPECT_FALSE(map.ReadText("9"));
    EXPECT_EQ(map.Size(), 0);
    EXPECT_FALSE(map.ReadText(nullptr));
}

TEST_F(TextFormatTest, QueueSlotsOutsideTheLiveRangeHoldNoReference)
{
    // Head 1, tail 2, three slots each holding a string.
    const std::string text = Record().I32(203).I32(2).I32(1).I32(3).I32(1).S("a").I32(1).S("b").I32(1).S("c").Hex();
    CDS_Queue queue;
    ASSERT_TRUE(queue.ReadText(text.c_str(), false));
    EXPECT_EQ(queue.Size(), 1);
    EXPECT_EQ(Describe(queue.Head()), "'b'");
    EXPECT_EQ(queue.m_values[0].kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(queue.m_values[2].kind, static_cast<uint32_t>(VALUE_REAL));
}

// ---------------------------------------------------------------------------
// The colon form

TEST_F(TextFormatTest, MapsReadTheOlderColonForm)
{
    struct Case {
        const char* text;
        std::string pairs;  // key=value in iteration order of a lookup
        const char* probe;  // a string key to look up, or null for the real key 1
    };
    CDS_HashMap map;
    ASSERT_TRUE(map.ReadText("1:6162:3FF0000000000000"));
    ASSERT_EQ(map.Size(), 1);
    RValue ab = Str("ab");
    ASSERT_NE(map.Find(&ab), nullptr);
    EXPECT_EQ(Describe(&map.Find(&ab)->value), "1");
    RValue_Release(&ab);

    // Real key 1.0 written short (low bytes 0), string value "hi"; a
    // string/string entry; an odd last digit dropped; digits past 16 ignored.
    ASSERT_TRUE(map.ReadText("2:3FF:6869,3:61:6263D,0:4000000000000000FF:40"));
    ASSERT_EQ(map.Size(), 3);
    RValue one = Real(1);
    ASSERT_NE(map.Find(&one), nullptr);
    EXPECT_EQ(Describe(&map.Find(&one)->value), "'hi'");
    RValue a = Str("a");
    ASSERT_NE(map.Find(&a), nullptr);
    EXPECT_EQ(Describe(&map.Find(&a)->value), "'bc'");
    RValue_Release(&a);
    RValue two = Real(2);
    ASSERT_NE(map.Find(&two), nullptr);
    EXPECT_EQ(Describe(&map.Find(&two)->value), "2");

    // Entries are appended without a duplicate test.
    ASSERT_TRUE(map.ReadText("0:3FF:4,0:3FF:40"));
    EXPECT_EQ(map.Size(), 2);

    // Odd shapes still end cleanly.
    for (const char* text : {"1:", "0:::::,,,", "3:zz:", "1::,"})
        EXPECT_TRUE(map.ReadText(text)) << text;
}

} // namespace
