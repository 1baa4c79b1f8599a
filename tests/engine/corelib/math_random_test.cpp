// The random built-ins from a fixed seed. Seed 0 makes the generator give
// 0xCF0C5FEC, 0xE6E40FCE, 0x4D8D590E first; the expected values below are
// worked out by hand from those words:
//   r1 = 0xCF0C5FEC x 2^-32 = 0.8087825728580356
//   v  = (0xE6E40FCE << 32 | 0xCF0C5FEC) with bit 63 cleared = 7414068267470053356
// so v mod 10 = 6, v mod 5 = 1, v mod 4 = 0 and 0xCF0C5FEC mod 3 = 1.
#include <cmath>
#include <string>

#include "engine/corelib/math_random.h"
#include "engine/runtime/random.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

constexpr uint32_t kFirst = 0xCF0C5FECu;
constexpr uint32_t kThird = 0x4D8D590Eu;

class MathRandomTest : public CorelibTest {
protected:
    void SetUp() override
    {
        CorelibTest::SetUp();
        Random_SaveState(&m_saved);
        Random_SetSeed(0);
    }
    void TearDown() override
    {
        g_RandomSeedReadOnly = 0;
        Random_RestoreState(&m_saved);
        CorelibTest::TearDown();
    }
    // The next raw output, to see how many a call consumed.
    static uint32_t Next() { return Random_Next32(); }

    RandomState m_saved{};
};

TEST_F(MathRandomTest, GeneratorGivesTheKnownSeedZeroWords)
{
    EXPECT_EQ(Next(), 0xCF0C5FECu);
    EXPECT_EQ(Next(), 0xE6E40FCEu);
    EXPECT_EQ(Next(), 0x4D8D590Eu);
}

struct DrawCase {
    const char* name;
    std::vector<double> arguments;
    double expected;
    int32_t outputsUsed;
};

TEST_F(MathRandomTest, FirstDrawsFromSeedZero)
{
    const DrawCase cases[] = {
        {"random", {10}, 8.087825728580356, 1},
        {"random", {-2}, -2 * 0.8087825728580356, 1},
        {"random_range", {10, 2}, 8.470260582864285, 1},  // low 2, span 8
        {"random_range", {2, 10}, 8.470260582864285, 1},
        {"random_range", {4, 4}, 4.0, 1},
        {"irandom", {9}, 6.0, 2},     // v mod 10
        {"irandom", {9.9}, 6.0, 2},   // truncated to 9
        {"irandom", {-4}, -1.0, 2},   // -(v mod 5)
        {"irandom", {0}, 0.0, 2},     // still two outputs
        {"irandom_range", {3, 7}, 4.0, 2},  // v mod 5 + 3
        {"irandom_range", {7, 3}, 4.0, 2},
        {"irandom_range", {5, 5}, 5.0, 2},
        {"irandom_range", {-2, 1}, -2.0, 2},  // v mod 4 - 2
        {"choose", {10, 20, 30}, 20.0, 1},    // 0xCF0C5FEC mod 3 = 1
        {"choose", {7}, 7.0, 1},
        {"choose", {}, 0.0, 0},
    };
    for (const DrawCase& c : cases) {
        Random_SetSeed(0);
        std::vector<RValue> arguments;
        for (double argument : c.arguments)
            arguments.push_back(Real(argument));
        EXPECT_DOUBLE_EQ(CallReal(c.name, std::move(arguments)), c.expected) << c.name;
        // The next raw output tells how many the call used.
        const uint32_t next = Next();
        const uint32_t expectedNext = c.outputsUsed == 0 ? kFirst : c.outputsUsed == 1 ? 0xE6E40FCEu : kThird;
        EXPECT_EQ(next, expectedNext) << c.name << " consumed a different number of outputs";
    }
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(MathRandomTest, ChooseReturnsACopyOfAnyKind)
{
    EXPECT_EQ(CallText("choose", {Text("a"), Text("b"), Text("c")}), "b");
}

TEST_F(MathRandomTest, SeedsReplayAndReadBack)
{
    Call("random_set_seed", {Real(12345)});
    EXPECT_EQ(CallReal("random_get_seed", {}), 12345.0);
    const double first = CallReal("random", {Real(100)});
    const double second = CallReal("irandom", {Real(1000)});
    // The seed word is not the position: it reads the same after draws.
    EXPECT_EQ(CallReal("random_get_seed", {}), 12345.0);
    Call("random_set_seed", {Real(12345)});
    EXPECT_EQ(CallReal("random", {Real(100)}), first);
    EXPECT_EQ(CallReal("irandom", {Real(1000)}), second);

    Call("random_set_seed", {Real(4294967295.0)});
    EXPECT_EQ(CallReal("random_get_seed", {}), 4294967295.0);

    const double seed = CallReal("randomize", {});
    EXPECT_GE(seed, 0.0);
    EXPECT_LE(seed, 4294967295.0);
    EXPECT_EQ(CallReal("random_get_seed", {}), seed);
    EXPECT_EQ(CallReal("randomise", {}) >= 0.0, true);
}

TEST_F(MathRandomTest, ReadOnlySeedIsReportedButStillChanges)
{
    g_RandomSeedReadOnly = 1;
    RValue result = Call("random_set_seed", {Real(77)});
    EXPECT_STREQ(Error_GetLastText(), "The random number seed is set to be read-only");
    EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(CallReal("random_get_seed", {}), 77.0);
    Error_ClearLast();
    CallReal("randomize", {});
    EXPECT_STREQ(Error_GetLastText(), "The random number seed is set to be read-only");
}

TEST_F(MathRandomTest, RangesHoldOverManyDraws)
{
    Random_SetSeed(99);
    for (int i = 0; i < 2000; ++i) {
        const double r = CallReal("random", {Real(1)});
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        const double n = CallReal("irandom", {Real(-3)});
        ASSERT_TRUE(n == -3 || n == -2 || n == -1 || n == 0) << n;
        const double m = CallReal("irandom_range", {Real(7), Real(3)});
        ASSERT_TRUE(m >= 3 && m <= 7 && m == std::floor(m)) << m;
        const double q = CallReal("random_range", {Real(10), Real(2)});
        ASSERT_TRUE(q >= 2 && q < 10) << q;
        ASSERT_LT(Random_Int(-6), 6u);
    }
}

TEST_F(MathRandomTest, WrongKindsCountAsZero)
{
    EXPECT_EQ(CallReal("irandom", {Text("x")}), 0.0);
    EXPECT_STREQ(Error_GetLastText(), "irandom argument 1 incorrect type (string) expecting a Number");
}

TEST_F(MathRandomTest, TypedEntriesDrawLikeTheBuiltins)
{
    struct Pair {
        double builtin;
        double entry;
    };
    auto both = [&](auto builtin, auto entry) {
        Random_SetSeed(4321);
        const double a = builtin();
        const uint32_t afterBuiltin = Next();
        Random_SetSeed(4321);
        const double b = entry();
        EXPECT_EQ(Next(), afterBuiltin);
        return Pair{a, b};
    };
    const double reals[] = {-7.5, -1, 0, 0.5, 1, 3, 1e9};
    for (double x : reals) {
        for (double y : reals) {
            Pair p = both([&] { return CallReal("random_range", {Real(x), Real(y)}); },
                          [&] { return Math_RandomRange(x, y); });
            EXPECT_EQ(p.builtin, p.entry) << x << "," << y;
            p = both([&] { return CallReal("irandom_range", {Real(x), Real(y)}); },
                     [&] { return Math_IRandomRange(static_cast<int64_t>(x), static_cast<int64_t>(y)); });
            EXPECT_EQ(p.builtin, p.entry) << x << "," << y;
        }
        Pair p = both([&] { return CallReal("random", {Real(x)}); }, [&] { return Math_Random(x); });
        EXPECT_EQ(p.builtin, p.entry) << x;
        p = both([&] { return CallReal("irandom", {Real(x)}); },
                 [&] { return Math_IRandom(static_cast<int64_t>(x)); });
        EXPECT_EQ(p.builtin, p.entry) << x;
    }

    RValue a = Text("a"), b = Real(2), c = Real(3);
    RValue* values[] = {&a, &b, &c};
    RValue result = Real(0);
    Random_SetSeed(0);
    EXPECT_EQ(Math_Choose(&result, 3, values), &result);
    EXPECT_EQ(result.real, 2.0);
    Random_SetSeed(0);
    Math_Choose(&result, 0, values);
    EXPECT_EQ(result.real, 0.0);
    EXPECT_EQ(Next(), kFirst);  // nothing drawn
    RValue_Release(&a);
}

}  // namespace
