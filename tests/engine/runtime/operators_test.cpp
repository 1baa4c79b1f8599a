// The compiled code's operators: tables of in-place results across kind
// pairs with the exact report texts, the copying and constant forms, and
// the six comparisons over the same comparison answers.
#include "engine/runtime/operators.h"

#include <limits>
#include <string>

#include "engine/runtime/value_compare.h"
#include "tests/engine/runtime/gc_fixture.h"
#include "tests/engine/runtime/operand_fixture.h"

namespace {

class OperatorsTest : public OperandTest {};

using InPlace = void (*)(RValue*, const RValue*);

struct InPlaceCase {
    const char* op;
    const char* a;
    const char* b;
    const char* expected;  // Describe() of a afterwards
    const char* error;     // "" when nothing may be reported; "<?>" stands
                           // for a value text that another module prints
};

// error matches pattern, where one "<?>" matches any text.
bool ReportMatches(const std::string& error, const std::string& pattern)
{
    const size_t star = pattern.find("<?>");
    if (star == std::string::npos)
        return error == pattern;
    const std::string head = pattern.substr(0, star);
    const std::string tail = pattern.substr(star + 3);
    return error.size() >= head.size() + tail.size() && error.compare(0, head.size(), head) == 0 &&
           error.compare(error.size() - tail.size(), tail.size(), tail) == 0;
}

InPlace RoutineFor(const std::string& op)
{
    if (op == "+=")
        return RValue_AddAssign;
    if (op == "-=")
        return RValue_SubAssign;
    if (op == "*=")
        return RValue_MulAssign;
    if (op == "/=")
        return RValue_DivAssign;
    if (op == "%=")
        return RValue_ModAssign;
    if (op == "++")
        return [](RValue* a, const RValue*) { RValue_Increment(a); };
    if (op == "--")
        return [](RValue* a, const RValue*) { RValue_Decrement(a); };
    return nullptr;
}

const InPlaceCase kInPlaceCases[] = {
    // +=
    {"+=", "b:1", "r:2", "bool 3", ""},
    {"+=", "r:1.5", "i:2", "real 3.5", ""},
    {"+=", "r:1", "s:2", "real 3", ""},
    {"+=", "r:1", "l:4", "real 5", ""},
    {"+=", "s:ab", "s:cd", "string abcd", ""},
    {"+=", "s0", "s:cd", "string cd", ""},
    {"+=", "s:ab", "r:1", "string ab", "unable to add a number to string"},
    {"+=", "s:ab", "u", "string ab", "unable to add a number to string"},
    {"+=", "i:2147483647", "i:1", "int32 -2147483648", ""},
    {"+=", "i:1", "r:1.5", "real 2.5", ""},
    {"+=", "i:-1", "l:5", "int64 4", ""},
    {"+=", "i:2", "s:3", "int32 5", ""},
    {"+=", "i:2", "b:1", "int32 3", ""},
    {"+=", "l:5", "r:0.5", "real 5.5", ""},
    {"+=", "l:5", "i:-2", "int64 3", ""},
    {"+=", "l:9223372036854775807", "l:1", "int64 -9223372036854775808", ""},
    {"+=", "u", "r:1", "undefined", "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
    {"+=", "n", "s:q", "kind 12", "invalid type for += lhs=<?> (type=12), rhs=q (type=1)"},
    {"+=", "a", "i:1", "array", "invalid type for += lhs=[ 0 ] (type=2), rhs=1 (type=7)"},
    {"+=", "x", "r:1", "unset", "invalid type for += lhs=<?> (type=16777215), rhs=1 (type=0)"},
    // -=
    {"-=", "s:10", "r:4", "real 6", ""},
    {"-=", "b:1", "r:2", "bool -1", ""},
    {"-=", "r:1", "b:1", "real 0", ""},
    {"-=", "i:5", "r:0.5", "real 4.5", ""},
    {"-=", "i:5", "l:7", "int64 -2", ""},
    {"-=", "i:-2147483648", "i:1", "int32 2147483647", ""},
    {"-=", "l:5", "i:7", "int64 -2", ""},
    {"-=", "l:5", "r:0.5", "real 4.5", ""},
    {"-=", "u", "r:1", "undefined", "invalid type for -= lhs=undefined (type=5), rhs=1 (type=0)"},
    // *=: a number times a string repeats the string
    {"*=", "i:3", "s:ab", "string ababab", ""},
    {"*=", "r:2.9", "s:ab", "string abab", ""},
    {"*=", "b:1", "s:ab", "string ab", ""},
    {"*=", "l:2", "s:ab", "string abab", ""},
    {"*=", "r:0", "s:ab", "string ", ""},
    {"*=", "i:-3", "s:ab", "string ", ""},
    {"*=", "i:3", "s0", "string ", ""},
    {"*=", "s:ab", "r:3", "string ab", "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
    {"*=", "i:5", "l:3", "int64 15", ""},
    {"*=", "i:65536", "i:65536", "int32 0", ""},
    {"*=", "i:2", "r:1.5", "real 3", ""},
    {"*=", "l:4", "i:-2", "int64 -8", ""},
    {"*=", "l:4", "r:0.5", "real 2", ""},
    {"*=", "b:1", "r:3", "bool 3", ""},
    {"*=", "u", "u", "undefined", "invalid type for *= lhs=undefined (type=5), rhs=undefined (type=5)"},
    // /=
    {"/=", "r:1", "r:0", "real inf", ""},
    {"/=", "b:1", "r:4", "bool 0.25", ""},
    {"/=", "r:1", "p:16", "real 1", "invalid type for /= lhs=1 (type=0), rhs=0x10 (type=3)"},
    {"/=", "s:9", "r:2", "real 4.5", ""},
    {"/=", "i:7", "i:2", "int32 3", ""},
    {"/=", "i:-7", "i:2", "int32 -3", ""},
    {"/=", "i:7", "i:0", "int32 7", "divide by zero"},
    {"/=", "i:7", "l:0", "int32 7", "divide by zero"},
    {"/=", "i:7", "l:2", "int64 3", ""},
    {"/=", "i:7", "r:2", "real 3.5", ""},
    {"/=", "i:-2147483648", "i:-1", "int32 -2147483648", ""},
    {"/=", "l:7", "i:2", "int64 3", ""},
    {"/=", "l:7", "l:0", "int64 7", "divide by zero"},
    {"/=", "l:7", "r:2", "real 3.5", ""},
    {"/=", "l:7", "p:16", "int64 7", "invalid type for /= lhs=7 (type=10), rhs=0x10 (type=3)"},
    {"/=", "u", "r:1", "undefined", "invalid type for /= lhs=undefined (type=5), rhs=1 (type=0)"},
    // %=: the remainder takes the sign of a
    {"%=", "i:-7", "i:3", "int32 -1", ""},
    {"%=", "r:7.5", "r:2", "real 1.5", ""},
    {"%=", "r:-7.5", "r:2", "real -1.5", ""},
    {"%=", "r:1", "r:0", "real nan", "unable to mod by 0"},
    {"%=", "b:1", "r:nan", "bool nan", "unable to mod by 0"},
    {"%=", "r:1", "p:16", "real 1", "invalid type for %= lhs=1 (type=0), rhs=0x10 (type=3)"},
    {"%=", "s:7", "r:4", "real 3", ""},
    {"%=", "s:7", "r:0", "real nan", "unable to mod by 0"},
    {"%=", "i:7", "i:0", "int32 7", "unable to mod by 0"},
    {"%=", "i:-7", "l:3", "int64 -1", ""},
    {"%=", "i:7", "r:2.5", "real 2", ""},
    {"%=", "i:7", "r:0", "real nan", "unable to mod by 0"},
    {"%=", "i:7", "p:16", "int32 7", "invalid type for %= lhs=7 (type=7), rhs=0x10 (type=3)"},
    {"%=", "i:-2147483648", "i:-1", "int32 0", ""},
    {"%=", "l:-7", "i:3", "int64 -1", ""},
    {"%=", "l:7", "l:0", "int64 7", "unable to mod by 0"},
    {"%=", "l:7", "r:2.5", "real 2", ""},
    {"%=", "u", "r:1", "undefined", "invalid type for %= lhs=undefined (type=5), rhs=1 (type=0)"},
    // ++ and --
    {"++", "b:1", "u", "real 2", ""},
    {"++", "r:1.5", "u", "real 2.5", ""},
    {"++", "s:10", "u", "real 11", ""},
    {"++", "i:2147483647", "u", "int32 -2147483648", ""},
    {"++", "l:-1", "u", "int64 0", ""},
    {"++", "u", "u", "undefined", "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)"},
    {"--", "b:1", "u", "bool 0", ""},
    {"--", "r:1.5", "u", "real 0.5", ""},
    {"--", "s:10", "u", "real 9", ""},
    {"--", "i:-2147483648", "u", "int32 2147483647", ""},
    {"--", "l:0", "u", "int64 -1", ""},
    {"--", "a", "u", "array", "invalid type for -- lhs=[ 0 ] (type=2), rhs=[ 0 ] (type=2)"},
};

TEST_F(OperatorsTest, InPlaceResultsAcrossKindPairs)
{
    for (const InPlaceCase& c : kInPlaceCases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b);
        Error_ClearLast();
        RValue* a = Make(c.a);
        RoutineFor(c.op)(a, Make(c.b));
        EXPECT_EQ(Describe(a), c.expected);
        EXPECT_PRED2(ReportMatches, LastError(), c.error);
    }
}

TEST_F(OperatorsTest, ConstantInPlaceFormsFollowTheirOwnKindRules)
{
    struct Case {
        const char* a;
        bool real;  // AddAssignReal, else AddAssignInt
        double x;
        const char* expected;
        const char* error;
    };
    const Case cases[] = {
        {"b:1", false, 2, "bool 3", ""},
        {"r:1", true, 0.5, "real 1.5", ""},
        {"i:2", true, 0.5, "real 2.5", ""},
        {"l:2", true, 0.5, "real 2.5", ""},
        {"i:2147483647", false, 1, "int32 -2147483648", ""},
        {"l:2", false, -3, "int64 -1", ""},
        {"s:ab", true, 1, "string ab", "unable to add a number to string"},
        {"s:ab", false, 1, "string ab", "unable to add a number to string"},
        {"u", true, 1.5, "undefined", "invalid type for += lhs=undefined (type=5), rhs=1.50 (type=0)"},
        {"u", false, 2, "undefined", "invalid type for += lhs=undefined (type=5), rhs=2 (type=0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + (c.real ? " += real " : " += int ") + std::to_string(c.x));
        Error_ClearLast();
        RValue* a = Make(c.a);
        if (c.real)
            RValue_AddAssignReal(a, c.x);
        else
            RValue_AddAssignInt(a, static_cast<int32_t>(c.x));
        EXPECT_EQ(Describe(a), c.expected);
        EXPECT_EQ(LastError(), c.error);
    }
}

TEST_F(OperatorsTest, ConvertingAStringOperandReleasesItsRecord)
{
    RValue* a = Make("s:10");
    RValue* keeper = Make("u");
    RValue_Assign(keeper, a);
    StringRecord* record = a->str;
    ASSERT_EQ(record->count, 2);
    RValue_SubAssign(a, Make("r:4"));
    EXPECT_EQ(Describe(a), "real 6");
    EXPECT_EQ(record->count, 1);
}

TEST_F(OperatorsTest, CopyingFormsLeaveTheLeftOperandAndShareItsReferences)
{
    RValue* left = Make("s:ab");
    RValue* sum = Result();
    RValue_Add(sum, left, Make("s:cd"));
    EXPECT_EQ(Describe(sum), "string abcd");
    EXPECT_EQ(Describe(left), "string ab");
    EXPECT_EQ(left->str->count, 1);

    // A failed operation leaves the result a copy of the left operand.
    RValue* copy = Result();
    RValue_Add(copy, left, Make("r:1"));
    EXPECT_EQ(LastError(), "unable to add a number to string");
    EXPECT_EQ(copy->str, left->str);
    EXPECT_EQ(left->str->count, 2);
}

TEST_F(OperatorsTest, ConstantOperandsAreRealValues)
{
    struct Case {
        const char* label;
        void (*run)(RValue* result, const RValue* operand);
        const char* operand;
        const char* expected;
    };
    const Case cases[] = {
        {"a + int", [](RValue* r, const RValue* a) { RValue_AddInt(r, a, 1); }, "i:5", "real 6"},
        {"a + real", [](RValue* r, const RValue* a) { RValue_AddReal(r, a, 0.5); }, "b:1", "bool 1.5"},
        {"a + float", [](RValue* r, const RValue* a) { RValue_AddFloat(r, a, 0.25f); }, "l:1", "real 1.25"},
        {"a - int", [](RValue* r, const RValue* a) { RValue_SubInt(r, a, 2); }, "s:10", "real 8"},
        {"a - real", [](RValue* r, const RValue* a) { RValue_SubReal(r, a, 0.5); }, "r:1", "real 0.5"},
        {"a - float", [](RValue* r, const RValue* a) { RValue_SubFloat(r, a, 0.5f); }, "i:1", "real 0.5"},
        {"a * int", [](RValue* r, const RValue* a) { RValue_MulInt(r, a, 3); }, "i:5", "real 15"},
        {"a * real", [](RValue* r, const RValue* a) { RValue_MulReal(r, a, 2); }, "r:1.5", "real 3"},
        {"a / real", [](RValue* r, const RValue* a) { RValue_DivReal(r, a, 2); }, "i:7", "real 3.5"},
        {"a % 360", [](RValue* r, const RValue* a) { RValue_Mod360(r, a); }, "r:370", "real 10"},
        {"int a % 360", [](RValue* r, const RValue* a) { RValue_Mod360(r, a); }, "i:-370", "real -10"},
        {"real + b", [](RValue* r, const RValue* b) { RValue_RealAdd(r, 0.5, b); }, "i:5", "real 5.5"},
        {"int + b", [](RValue* r, const RValue* b) { RValue_IntAdd(r, 1, b); }, "i:5", "real 6"},
        {"float + b", [](RValue* r, const RValue* b) { RValue_FloatAdd(r, 0.5f, b); }, "s:2", "real 2.5"},
        {"real - b", [](RValue* r, const RValue* b) { RValue_RealSub(r, 10, b); }, "i:3", "real 7"},
        {"int - b", [](RValue* r, const RValue* b) { RValue_IntSub(r, 10, b); }, "l:3", "real 7"},
        {"float - b", [](RValue* r, const RValue* b) { RValue_FloatSub(r, 1.5f, b); }, "b:1", "real 0.5"},
        {"real * b", [](RValue* r, const RValue* b) { RValue_RealMul(r, 2, b); }, "s:ab", "string abab"},
        {"int * b", [](RValue* r, const RValue* b) { RValue_IntMul(r, 3, b); }, "s:ab", "string ababab"},
        {"real / b", [](RValue* r, const RValue* b) { RValue_RealDiv(r, 1, b); }, "i:0", "real inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RValue* result = Result();
        c.run(result, Make(c.operand));
        EXPECT_EQ(Describe(result), c.expected);
    }
    EXPECT_EQ(LastError(), "");

    RValue* result = Result();
    RValue_MulInt(result, Make("s:ab"), 3);
    EXPECT_EQ(LastError(), "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)");
}

struct ComparisonCase {
    const char* a;
    const char* b;
    // ==, !=, <, <=, >, >=
    bool results[6];
    const char* orderingError;  // reported by the four orderings only
};

const ComparisonCase kComparisonCases[] = {
    {"r:1", "r:1.000001", {true, false, false, true, false, true}, ""},
    {"r:1", "r:2", {false, true, true, true, false, false}, ""},
    {"i:3", "r:2", {false, true, false, false, true, true}, ""},
    {"s:abc", "s:abd", {false, true, true, true, false, false}, ""},
    {"s:12", "i:12", {true, false, false, true, false, true}, ""},
    {"r:nan", "r:3", {false, true, false, false, true, true}, ""},
    // the pair without order (-2) is false for every ordering
    {"u", "r:0", {false, true, false, false, false, false}, ""},
    {"u", "u", {true, false, false, true, false, true}, ""},
    {"n", "n", {false, true, false, false, true, true}, ""},
    {"a", "r:0", {false, true, false, false, true, true}, "Illegal array use"},
};

TEST_F(OperatorsTest, ComparisonsReadTheComparisonAnswer)
{
    using Compare = bool (*)(const RValue*, const RValue*);
    const Compare routines[6] = {RValue_Equal, RValue_NotEqual,    RValue_Less,
                                 RValue_LessEqual, RValue_Greater, RValue_GreaterEqual};
    for (const ComparisonCase& c : kComparisonCases) {
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(std::string(c.a) + " vs " + c.b + " routine " + std::to_string(i));
            Error_ClearLast();
            EXPECT_EQ(routines[i](Make(c.a), Make(c.b)), c.results[i]);
            EXPECT_EQ(LastError(), i < 2 ? "" : c.orderingError);
        }
    }
}

TEST_F(OperatorsTest, ConstantComparisonsUseARealOrAnInt64)
{
    EXPECT_TRUE(RValue_EqualInt(Make("i:5"), 5));
    EXPECT_TRUE(RValue_EqualReal(Make("r:0.30000000000000004"), 0.3));
    EXPECT_TRUE(RValue_NotEqualInt(Make("s:x"), 0));
    EXPECT_FALSE(RValue_NotEqualReal(Make("b:1"), 1.0));
    // The int64 constant keeps all its bits; as a real it would round.
    EXPECT_TRUE(RValue_EqualInt64(Make("l:9007199254740993"), 9007199254740993));
    EXPECT_TRUE(RValue_NotEqualInt64(Make("l:9007199254740993"), 9007199254740992));
    EXPECT_TRUE(RValue_LessInt(Make("s:3"), 4));
    EXPECT_TRUE(RValue_LessReal(Make("i:3"), 3.5));
    EXPECT_TRUE(RValue_LessEqualInt(Make("i:4"), 4));
    EXPECT_FALSE(RValue_LessEqualReal(Make("u"), 0));
    EXPECT_TRUE(RValue_GreaterInt(Make("l:5"), 4));
    EXPECT_FALSE(RValue_GreaterReal(Make("u"), -1));
    EXPECT_TRUE(RValue_GreaterEqualInt(Make("b:1"), 1));
    EXPECT_TRUE(RValue_GreaterEqualReal(Make("r:0.999999"), 1.0));
    EXPECT_EQ(LastError(), "");
}

TEST_F(OperatorsTest, ComparisonsFollowTheMathEpsilon)
{
    const double saved = g_MathEpsilon;
    g_MathEpsilon = 0.1;
    EXPECT_TRUE(RValue_EqualReal(Make("r:1.05"), 1.0));
    EXPECT_FALSE(RValue_LessReal(Make("r:0.95"), 1.0));
    g_MathEpsilon = 0.0;
    EXPECT_FALSE(RValue_EqualReal(Make("r:1.000001"), 1.0));
    g_MathEpsilon = saved;
}

// Struct operands need the collector: they are made and freed through it.
class OperatorsOnStructsTest : public CollectorTest {};

TEST_F(OperatorsOnStructsTest, StructOperandsAreBadOperandTypesAndStayUnchanged)
{
    Error_SetCatching(false);
    RValue object;
    object.flags = 0;
    RValue_InitObject(&object, NewStruct());
    RValue one;
    one.flags = 0;
    RValue_InitReal(&one, 1);
    KZObjectBase* before = object.obj;

    const std::pair<InPlace, const char*> routines[] = {
        {RValue_AddAssign, "+="}, {RValue_SubAssign, "-="}, {RValue_MulAssign, "*="},
        {RValue_DivAssign, "/="}, {RValue_ModAssign, "%="},
    };
    for (const auto& [routine, op] : routines) {
        SCOPED_TRACE(op);
        Error_ClearLast();
        routine(&object, &one);
        EXPECT_EQ(RValue_GetKind(&object), VALUE_OBJECT);
        EXPECT_EQ(object.obj, before);
        EXPECT_PRED2(ReportMatches, Error_GetLastText(),
                     std::string("invalid type for ") + op + " lhs=<?> (type=6), rhs=1 (type=0)");
    }
    Error_ClearLast();
    RValue_Increment(&object);
    EXPECT_PRED2(ReportMatches, Error_GetLastText(), "invalid type for ++ lhs=<?> (type=6)");

    // Equality between a struct and a number is silent and false.
    Error_ClearLast();
    EXPECT_FALSE(RValue_Equal(&object, &one));
    EXPECT_TRUE(RValue_Equal(&object, &object));
    EXPECT_EQ(Error_GetLastText(), std::string(""));
    Error_ClearLast();
}

}  // namespace
