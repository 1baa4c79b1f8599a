// The three-way comparison: one table of kind pairs with their answers and
// reports, the epsilon rules for numbers, and the catch-all rule.
#include "engine/runtime/value_compare.h"

#include <cmath>
#include <limits>
#include <string>

#include "tests/engine/runtime/operand_fixture.h"

namespace {

class ValueCompareTest : public OperandTest {};

struct CompareCase {
    const char* first;
    const char* second;
    double epsilon;
    bool report;
    int32_t expected;
    const char* error;  // "" when nothing may be reported
};

constexpr double kEps = 0.00001;
constexpr double kDs = 0.00000001;

const CompareCase kCases[] = {
    // numbers: absolute epsilon
    {"r:1", "r:1.000000005", kDs, false, 0, ""},
    {"r:1", "r:1.000000005", 0.0, false, -1, ""},
    {"r:2", "r:2.000001", kEps, false, 0, ""},
    {"r:2", "r:2.1", kEps, false, -1, ""},
    {"r:2.1", "r:2", kEps, false, 1, ""},
    {"r:nan", "r:3", kEps, false, 1, ""},
    {"r:3", "r:nan", kEps, false, 1, ""},
    {"r:nan", "r:3", 0.0, false, 0, ""},
    {"r:inf", "r:inf", kEps, false, 0, ""},
    {"r:inf", "r:-inf", kEps, false, 1, ""},
    {"r:-inf", "r:inf", kEps, false, -1, ""},
    {"b:1", "r:1", kEps, false, 0, ""},
    {"r:0", "b:1", kEps, false, -1, ""},
    {"b:1", "b:0", kEps, false, 1, ""},
    // reals against integers: int64 in double, int32 and refs in float
    {"i:16777217", "r:16777216", kEps, false, 0, ""},
    {"r:16777216", "i:16777217", kEps, false, 0, ""},
    {"l:16777217", "r:16777216", kEps, false, 1, ""},
    {"r:2.5", "l:3", kEps, false, -1, ""},
    {"r:5", "f:3:5", kEps, false, 0, ""},
    // integer pairs: wrapping differences, no epsilon
    {"i:3", "i:5", kEps, false, -1, ""},
    {"i:-2147483648", "i:1", kEps, false, 1, ""},
    {"i:5", "l:5", kEps, false, 0, ""},
    {"l:5", "i:6", kEps, false, -1, ""},
    {"l:-1", "l:1", kEps, false, -1, ""},
    {"f:3:5", "f:4:5", kEps, false, -1, ""},
    {"f:3:5", "f:3:5", kEps, false, 0, ""},
    {"f:3:5", "l:5", kEps, false, 0, ""},
    {"f:3:5", "i:5", kEps, false, 1, ""},
    {"i:5", "f:3:5", kEps, false, 1, ""},
    {"b:1", "i:1", kEps, false, 0, ""},
    {"i:2", "b:1", kEps, false, 1, ""},
    {"b:1.9", "i:1", kEps, false, 0, ""},
    {"b:1", "l:2", kEps, false, -1, ""},
    {"l:2", "b:1", kEps, false, 1, ""},
    // strings: unsigned byte order; a missing text is the empty text
    {"s:abc", "s:abd", kEps, false, -1, ""},
    {"s:B", "s:a", kEps, false, -1, ""},
    {"s:\xC3", "s:a", kEps, false, 1, ""},
    {"s:abc", "s:abc", kEps, false, 0, ""},
    {"s:", "s0", kEps, false, 0, ""},
    {"s0", "s:x", kEps, false, 1, ""},
    {"s:x", "s0", kEps, false, 1, ""},
    // strings met with numbers are converted
    {"s:12", "i:12", kEps, false, 0, ""},
    {"s:12", "r:12", kEps, false, 0, ""},
    {"r:11", "s:12", kEps, false, -1, ""},
    {"s:x", "r:12", kEps, false, 1, ""},
    {"r:12", "s:x", kEps, false, 1, ""},
    {"s:x", "r:12", kEps, true, 1, "unable to convert string \"x\" to float"},
    {"s:5", "l:7", kEps, false, -1, ""},
    {"l:7", "s:5", kEps, false, 1, ""},
    {"s:0x10", "i:16", kEps, false, 0, ""},
    {"i:3", "s:q", kEps, true, 1, "unable to convert string \"q\" to int64"},
    {"s:true", "b:1", kEps, false, 0, ""},
    {"b:0", "s:true", kEps, false, -1, ""},
    {"s:maybe", "b:1", kEps, true, 1, "unable to convert string \"maybe\" to bool"},
    {"s0", "r:0", kEps, false, 1, ""},
    // undefined
    {"u", "r:0", kEps, false, -2, ""},
    {"i:0", "u", kEps, false, -2, ""},
    {"u", "b:0", kEps, false, -2, ""},
    {"u", "s:", kEps, false, 1, ""},
    {"s:", "u", kEps, false, 1, ""},
    {"u", "u", kEps, false, 0, ""},
    // arrays
    {"a", "a", kEps, false, 1, ""},
    {"a", "r:0", kEps, false, 1, ""},
    {"a", "r:0", kEps, true, 1, "Illegal array use"},
    {"l:1", "a", kEps, true, 1, "Illegal array use"},
    {"a", "u", kEps, false, 1, ""},
    {"a", "s:", kEps, true, 1, ""},
    // pointers: address order, reversed
    {"p:16", "p:16", kEps, false, 0, ""},
    {"p:16", "p:32", kEps, false, 1, ""},
    {"p:32", "p:16", kEps, false, -1, ""},
    // unset: reported whatever report says, then equal
    {"x", "r:0", kEps, false, 0, "Cannot compare unset variables"},
    {"i:1", "x", kEps, false, 0, "Cannot compare unset variables"},
    {"x", "x", kEps, false, 0, "Cannot compare unset variables"},
    {"x", "s:a", kEps, false, 1, ""},
    {"s:a", "x", kEps, false, 1, ""},
    {"r:1", "x", kEps, false, 0, "Cannot compare unset variables"},
    // everything else: -1 when the first is a real, else 1
    {"n", "n", kEps, false, 1, ""},
    {"r:0", "n", kEps, false, -1, ""},
    {"n", "r:0", kEps, false, 1, ""},
    {"v3", "v3", kEps, false, 1, ""},
    {"r:0", "p:16", kEps, false, -1, ""},
    {"s:a", "p:16", kEps, false, 1, ""},
    {"x", "u", kEps, false, 1, ""},
};

TEST_F(ValueCompareTest, KindPairsAnswerAndReportAsTabled)
{
    for (const CompareCase& c : kCases) {
        SCOPED_TRACE(std::string(c.first) + " vs " + c.second + (c.report ? " (report)" : ""));
        Error_ClearLast();
        const RValue* first = Make(c.first);
        const RValue* second = Make(c.second);
        EXPECT_EQ(RValue_Compare(first, second, c.epsilon, c.report), c.expected);
        EXPECT_EQ(LastError(), c.error);
    }
}

TEST_F(ValueCompareTest, TheSameArrayEqualsItselfAndAnEmptyArrayValueEqualsUndefined)
{
    RValue* array = Make("a");
    RValue* alias = Make("u");
    RValue_Assign(alias, array);
    EXPECT_EQ(RValue_Compare(array, alias, kEps, true), 0);

    RValue* noArray = Make("u");
    noArray->kind = VALUE_ARRAY;
    noArray->arr = nullptr;
    EXPECT_EQ(RValue_Compare(noArray, Make("u"), kEps, false), 0);
    EXPECT_EQ(RValue_Compare(Make("u"), noArray, kEps, false), 0);
    EXPECT_EQ(RValue_Compare(noArray, noArray, kEps, false), 1);
}

TEST_F(ValueCompareTest, ObjectsCompareByAddressAndMeetOtherKindsByTheCatchAll)
{
    alignas(16) char storage[2][16];
    RValue* low = Make("u");
    RValue* high = Make("u");
    low->kind = high->kind = VALUE_OBJECT;
    low->ptr = storage[0];
    high->ptr = storage[1];
    EXPECT_EQ(RValue_Compare(low, low, kEps, true), 0);
    EXPECT_EQ(RValue_Compare(low, high, kEps, true), 1);
    EXPECT_EQ(RValue_Compare(high, low, kEps, true), -1);
    EXPECT_EQ(RValue_Compare(low, Make("r:0"), kEps, true), 1);
    EXPECT_EQ(RValue_Compare(Make("r:0"), low, kEps, true), -1);
    EXPECT_EQ(RValue_Compare(low, Make("s:a"), kEps, true), 1);
    EXPECT_EQ(RValue_Compare(Make("u"), low, kEps, true), -2);
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(RValue_Compare(low, Make("a"), kEps, true), 1);
    EXPECT_EQ(LastError(), "Illegal array use");
}

TEST_F(ValueCompareTest, TheTopByteOfTheKindWordIsIgnored)
{
    RValue* marked = Make("r:4");
    marked->kind |= 0x7F000000u;
    EXPECT_EQ(RValue_Compare(marked, Make("r:4"), kEps, false), 0);
    EXPECT_EQ(RValue_Compare(Make("i:5"), marked, kEps, false), 1);
}

TEST_F(ValueCompareTest, CatchAllKindsNeverReportAndAnswerByTheFirstSide)
{
    // Every kind that has no rule of its own, against a sample of each kind
    // (unset excepted: it reports against numbers), in both orders.
    const char* loners[] = {"v3", "n"};
    const uint32_t lonerKinds[] = {VALUE_VEC4, VALUE_VEC44, VALUE_ACCESSOR, VALUE_ITERATOR, 16, 0x123};
    const char* samples[] = {"r:1", "i:1", "l:1", "b:1", "s:1", "a", "u", "p:8", "f:1:1", "n", "v3", "x"};
    std::vector<RValue*> lonerValues;
    for (const char* spec : loners)
        lonerValues.push_back(Make(spec));
    for (uint32_t kind : lonerKinds) {
        RValue* v = Make("u");
        v->kind = kind;
        lonerValues.push_back(v);
    }
    for (RValue* loner : lonerValues) {
        for (const char* spec : samples) {
            SCOPED_TRACE(std::string("kind ") + std::to_string(loner->kind) + " with " + spec);
            RValue* other = Make(spec);
            EXPECT_EQ(RValue_Compare(loner, other, kEps, true), 1);
            EXPECT_EQ(RValue_Compare(other, loner, kEps, true), RValue_GetKind(other) == VALUE_REAL ? -1 : 1);
        }
    }
    EXPECT_EQ(LastError(), "");
}

TEST_F(ValueCompareTest, EpsilonsStartAtTheirDefaults)
{
    EXPECT_EQ(g_MathEpsilon, 0.00001);
    EXPECT_EQ(g_DsPrecision, 0.00000001);
}

}  // namespace
