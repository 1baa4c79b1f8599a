// The numeric built-ins at their edges, through the built-in table as
// compiled code calls them, and their typed entries against the built-ins.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/corelib/math_numeric.h"
#include "engine/runtime/value_compare.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal as the game would see it: same number, same sign of zero, or both NaN.
::testing::AssertionResult SameNumber(double actual, double expected)
{
    if (std::isnan(expected) ? std::isnan(actual)
                             : actual == expected && std::signbit(actual) == std::signbit(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << (std::signbit(actual) ? " (sign set)" : "")
                                         << ", expected " << expected;
}

struct NumericCase {
    const char* name;
    std::vector<double> arguments;
    double expected;
};

class MathNumericTest : public CorelibTest {
protected:
    void TearDown() override
    {
        g_MathEpsilon = 1e-05;
        CorelibTest::TearDown();
    }
    void Check(const NumericCase& c)
    {
        std::vector<RValue> arguments;
        for (double argument : c.arguments)
            arguments.push_back(Real(argument));
        RValue result = Call(c.name, std::move(arguments));
        std::string label = std::string(c.name) + "(";
        for (double argument : c.arguments)
            label += std::to_string(argument) + ",";
        EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_REAL)) << label;
        EXPECT_TRUE(SameNumber(result.real, c.expected)) << label << ")";
        EXPECT_STREQ(Error_GetLastText(), "") << label << ")";
        RValue_Release(&result);
    }
};

TEST_F(MathNumericTest, RoundingSignsAndClamps)
{
    const NumericCase cases[] = {
        {"round", {0.5}, 0.0},   {"round", {1.5}, 2.0},   {"round", {2.5}, 2.0},
        {"round", {3.5}, 4.0},   {"round", {-2.5}, -2.0}, {"round", {-0.5}, 0.0},  // +0 through an integer
        {"round", {kInf}, kInf}, {"round", {-kInf}, -kInf}, {"round", {kNaN}, kNaN},
        {"round", {1e19}, 0.0},  // beyond 2^63
        {"floor", {-1.5}, -2.0}, {"ceil", {-1.5}, -1.0},  {"frac", {-2.25}, -0.25},
        {"abs", {-0.0}, 0.0},    {"abs", {-kInf}, kInf},  {"abs", {kNaN}, kNaN},
        {"sign", {kNaN}, -1.0},  {"sign", {-0.0}, 0.0},   {"sign", {-3.0}, -1.0}, {"sign", {kInf}, 1.0},
        {"clamp", {5, 10, 0}, 0.0},  // high wins when low > high
        {"clamp", {kNaN, 0, 1}, kNaN}, {"clamp", {-1, 0, 1}, 0.0}, {"clamp", {0.25, 0, 1}, 0.25},
        {"lerp", {10, 20, 0.25}, 12.5}, {"sqr", {-3}, 9.0},
    };
    for (const NumericCase& c : cases)
        Check(c);
}

TEST_F(MathNumericTest, PowersLogsAndAnglesInDegrees)
{
    const NumericCase cases[] = {
        {"logn", {2, 8}, 3.0},
        {"power", {2, 0.5}, std::sqrt(2.0)},
        {"ln", {0}, -kInf},
        {"ln", {-1}, -kNaN},
        {"log2", {1024}, 10.0},
        {"log10", {1000}, std::log10(1000.0)},
        {"dsin", {90}, 1.0},
        {"dcos", {180}, -1.0},
        {"dtan", {45}, std::tan(45 * 3.141592653589793 / 180)},
        {"darctan2", {1, -1}, 135.0},
        {"darctan", {1}, 45.0},
        {"degtorad", {180}, 3.141592653589793},
        {"radtodeg", {3.141592653589793}, 180.0},
        {"arccos", {1.000005}, 0.0},  // inside the epsilon band
        {"arcsin", {-1.000005}, -3.141592653589793 / 2},
        {"darccos", {-1}, 180.0},
        {"sqrt", {-0.0}, -0.0},
        {"angle_difference", {350, 10}, -20.0},
        {"angle_difference", {10, 350}, 20.0},
        {"angle_difference", {0, 180}, -180.0},
        {"dot_product", {1, 2, 3, 4}, 11.0},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32.0},
        {"dot_product_normalised", {2, 0, 0, 3}, 0.0},
        {"dot_product_normalized", {2, 0, -5, 0}, -1.0},
        {"dot_product_3d_normalised", {0, 0, 2, 0, 0, 7}, 1.0},
        {"point_distance", {0, 0, 3, 4}, 5.0},
        {"point_distance_3d", {1, 1, 1, 3, 4, 7}, 7.0},
    };
    for (const NumericCase& c : cases)
        Check(c);
}

TEST_F(MathNumericTest, DirectionsAndLengthdirInSinglePrecision)
{
    const NumericCase cases[] = {
        {"point_direction", {0, 0, 0, 10}, 270.0},
        {"point_direction", {0, 0, 0, -10}, 90.0},
        {"point_direction", {0, 0, -1, 0}, 180.0},
        {"point_direction", {3, 3, 3, 3}, 0.0},
        {"point_direction", {0, 0, 5, 0}, -0.0},  // straight right: negative zero
        {"point_direction", {0, 0, 1, 1}, 315.0},
        {"point_direction", {0, 0, 1, -1}, 45.0},
        {"lengthdir_x", {10, 90}, -0.0},  // the integer part of -4.37e-07
        {"lengthdir_y", {10, 90}, -10.0},
        {"lengthdir_x", {1, 60}, static_cast<double>(0.49999997f)},  // not snapped
        {"lengthdir_x", {5, 0}, 5.0},
        {"lengthdir_y", {2, 180}, 0.0},
        {"lengthdir_x", {-7, 180}, 7.0},
    };
    for (const NumericCase& c : cases)
        Check(c);
    // Snapping works on the float's fraction: 5.00004 snaps, 4.99996 does not.
    EXPECT_EQ(Math_LengthdirX(5.00004f, 0), 5.0f);
    EXPECT_EQ(Math_LengthdirX(-3.00002f, 0), -3.0f);
    EXPECT_EQ(Math_LengthdirX(4.99996f, 0), 4.99996f);
}

TEST_F(MathNumericTest, DomainErrorsLeaveZero)
{
    struct ErrorCase {
        const char* name;
        double argument;
        const char* message;
    };
    const ErrorCase cases[] = {
        {"sqrt", -1, "Cannot apply sqrt to negative number."},
        {"sqrt", kNaN, "Cannot apply sqrt to NaN"},
        {"arccos", 1.1, "Error in function arccos()."},
        {"arcsin", kNaN, "Error in function arcsin()."},
        {"darcsin", -1.5, "Error in function arcsin()."},
        {"darccos", 2, "Error in function arccos()."},
    };
    for (const ErrorCase& c : cases) {
        Error_ClearLast();
        RValue result = Call(c.name, {Real(c.argument)});
        EXPECT_STREQ(Error_GetLastText(), c.message) << c.name;
        EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_REAL)) << c.name;
        EXPECT_EQ(result.real, 0.0) << c.name;
    }
}

TEST_F(MathNumericTest, WrongKindsAndMissingArgumentsAreReportedByTheGetters)
{
    EXPECT_EQ(CallReal("abs", {Undefined()}), 0.0);
    EXPECT_STREQ(Error_GetLastText(), "abs argument 1 incorrect type (undefined) expecting a Number (KZGR)");
    Error_ClearLast();
    // Too few arguments read as undefined, never past the caller's values.
    // (1, 1) towards (0, 0): up and to the left.
    EXPECT_EQ(CallReal("point_direction", {Real(1), Real(1)}), 135.0);
    EXPECT_STREQ(Error_GetLastText(), "point_direction argument 4 incorrect type (undefined) expecting a Number (KZGF)");
    Error_ClearLast();
    // A string starting with a digit is a number.
    EXPECT_EQ(CallReal("sqr", {Text("3")}), 9.0);
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(MathNumericTest, MinAndMaxKeepTheChosenArgumentsKind)
{
    RValue chosen = Call("max", {Real(1), Text("3"), Real(2)});
    EXPECT_EQ(CallText("max", {Real(1), Text("3"), Real(2)}), "3");
    RValue_Release(&chosen);

    RValue four;
    four.flags = 0;
    RValue_InitInt64(&four, 4);
    RValue low = Call("min", {four, Real(4.0)});  // tie: the earlier argument
    EXPECT_EQ(low.kind, static_cast<uint32_t>(VALUE_INT64));
    EXPECT_EQ(low.i64, 4);

    EXPECT_TRUE(std::isnan(CallReal("max", {Real(kNaN), Real(5)})));  // NaN first is never replaced
    EXPECT_EQ(CallReal("min", {Real(5), Real(kNaN), Real(-1)}), -1.0);
    EXPECT_EQ(CallReal("min", {}), 0.0);
    EXPECT_EQ(CallReal("max", {}), 0.0);
}

TEST_F(MathNumericTest, MeanAndMedian)
{
    EXPECT_EQ(CallReal("median", {Real(4), Real(1), Real(3), Real(2)}), 3.0);  // upper middle
    EXPECT_EQ(CallReal("median", {Real(5)}), 5.0);
    EXPECT_EQ(CallReal("median", {}), 0.0);
    EXPECT_EQ(CallReal("mean", {}), 0.0);
    EXPECT_EQ(CallReal("mean", {Real(1), Real(2), Bool(true)}), 4.0 / 3.0);
}

TEST_F(MathNumericTest, EpsilonSettings)
{
    Call("math_set_epsilon", {Real(0)});
    EXPECT_EQ(CallReal("math_get_epsilon", {}), 1e-11);
    Call("math_set_epsilon", {Real(2)});
    Call("math_set_epsilon", {Real(-0.5)});
    Call("math_set_epsilon", {Real(kNaN)});
    Call("math_set_epsilon", {Real(1)});
    EXPECT_EQ(g_MathEpsilon, 1e-11);
    RValue none = Call("math_set_epsilon", {Real(0.25)});
    EXPECT_EQ(none.kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(g_MathEpsilon, 0.25);
    // The band of arccos follows the epsilon.
    EXPECT_EQ(CallReal("arccos", {Real(1.2)}), 0.0);
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(MathNumericTest, TypedEntriesGiveTheBuiltinsNumbers)
{
    const float values[] = {-725.5f, -181.0f, -90.0f, -0.0f, 0.0f, 1.0f, 33.3f, 45.0f, 90.0f, 270.0f, 359.99f, 1e6f};
    for (float p : values) {
        for (float q : values) {
            EXPECT_TRUE(SameNumber(Math_LengthdirX(p, q), CallReal("lengthdir_x", {Real(p), Real(q)}))) << p << "," << q;
            EXPECT_TRUE(SameNumber(Math_LengthdirY(p, q), CallReal("lengthdir_y", {Real(p), Real(q)}))) << p << "," << q;
            EXPECT_TRUE(SameNumber(Math_PointDirection(p, q, q, p),
                                   CallReal("point_direction", {Real(p), Real(q), Real(q), Real(p)})));
            EXPECT_TRUE(SameNumber(Math_Clamp(p, q, 100), CallReal("clamp", {Real(p), Real(q), Real(100)})));
        }
        EXPECT_TRUE(SameNumber(Math_Abs(p), CallReal("abs", {Real(p)})));
        EXPECT_TRUE(SameNumber(Math_Sign(p), CallReal("sign", {Real(p)})));
        EXPECT_TRUE(SameNumber(Math_Cos(p), CallReal("cos", {Real(p)})));
        EXPECT_TRUE(SameNumber(Math_DegToRad(p), CallReal("degtorad", {Real(p)})));
    }

    RValue a = Real(1), b = Text("3"), c = Real(2);
    RValue* pointers[] = {&a, &b, &c};
    RValue result = Real(99);
    EXPECT_EQ(Math_Max(&result, 3, pointers), &result);
    EXPECT_STREQ(RValue_StringTextOrEmpty(&result), "3");
    Math_Min(&result, 3, pointers);
    EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(result.real, 1.0);
    Math_Max(&result, 0, nullptr);
    EXPECT_EQ(result.real, 0.0);
    RValue_Release(&b);
}

}  // namespace
