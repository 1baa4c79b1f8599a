#include "engine/corelib/math_random.h"

#include <cmath>

#include "engine/vm/builtin_arity.h"
#include "engine/corelib/math_family.h"
#include "engine/platform/timing.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/random.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"
#include "engine/runtime/runtime_error.h"

uint8_t g_RandomSeedReadOnly = 0;

namespace {

void SetReal(RValue* result, double value) { RValue_InitReal(result, value); }

void ReportIfSeedReadOnly()
{
    if (g_RandomSeedReadOnly != 0)
        ReportRuntimeError("The random number seed is set to be read-only");
}

// irandom_range's draw: both ends included. The span is taken in unsigned
// arithmetic so that ranges wider than the signed range wrap instead of
// overflowing.
int64_t IRandomRange(int64_t a, int64_t b)
{
    const uint64_t span = a < b ? static_cast<uint64_t>(b) - static_cast<uint64_t>(a)
                                : static_cast<uint64_t>(a) - static_cast<uint64_t>(b);
    // The whole 64-bit range wraps the count to 0: Random_Int63 still draws.
    const int64_t count = static_cast<int64_t>(span + 1);
    const int64_t low = a < b ? a : b;
    return static_cast<int64_t>(static_cast<uint64_t>(Random_Int63(count)) + static_cast<uint64_t>(low));
}

// The index choose picks among count values: the draw goes through a float
// (as the game's sequences were made), then is kept inside the values.
int32_t ChooseIndex(int32_t count)
{
    const uint32_t draw = Random_Int(count);
    int32_t index = static_cast<int32_t>(std::floor(static_cast<float>(draw)));
    return index < count - 1 ? index : count - 1;
}

void F_Random(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    const double x = KZGR(a.Get(), 0);
    SetReal(result, x * Random_Real(1.0));
}

void F_RandomRange(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> a(argc, args);
    const double first = KZGR(a.Get(), 0);
    const double second = KZGR(a.Get(), 1);
    double low = second;
    double span = first - second;
    if (second > first) {
        low = first;
        span = second - first;
    }
    SetReal(result, low + Random_Real(1.0) * span);
}

void F_IRandom(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    const int64_t n = Arg_GetInt64(a.Get(), 0);
    // Wrapping: irandom of the largest integer asks for a negative range
    // rather than overflowing.
    const int64_t bound = static_cast<int64_t>(static_cast<uint64_t>(n) + (n >= 0 ? 1u : static_cast<uint64_t>(-1)));
    SetReal(result, static_cast<double>(Random_Int63(bound)));
}

void F_IRandomRange(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> a(argc, args);
    const int64_t first = Arg_GetInt64(a.Get(), 0);
    const int64_t second = Arg_GetInt64(a.Get(), 1);
    SetReal(result, static_cast<double>(IRandomRange(first, second)));
}

void F_Choose(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 0 || args == nullptr) {
        SetReal(result, 0.0);
        return;
    }
    RValue_Assign(result, &args[ChooseIndex(argc)]);
}

void F_RandomSetSeed(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    const uint32_t seed = KZGU32(a.Get(), 0);
    ReportIfSeedReadOnly();
    SetReal(result, 0.0);
    Random_SetSeed(seed);
}

void F_RandomGetSeed(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetReal(result, static_cast<double>(Random_GetSeed()));
}

void F_Randomize(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ReportIfSeedReadOnly();
    // The clock since start-up plus the counter reading taken then, so that
    // two runs seed differently even when started at the same offset.
    const uint64_t t = static_cast<uint64_t>(Timing_GetMicroseconds() + TimingBase);
    const uint32_t seed = (static_cast<uint32_t>(t >> 32) + static_cast<uint32_t>(t)) ^
                          static_cast<uint32_t>((t >> 16) & 0xFFFFu) ^ (static_cast<uint32_t>(t & 0xFFFFu) << 16);
    Random_SetSeed(seed);
    SetReal(result, static_cast<double>(seed));
}

constexpr BuiltinBinding kBindings[] = {
    {"random", F_Random},
    {"random_range", F_RandomRange},
    {"irandom", F_IRandom},
    {"irandom_range", F_IRandomRange},
    {"random_set_seed", F_RandomSetSeed},
    {"random_get_seed", F_RandomGetSeed},
    {"randomize", F_Randomize},
    {"randomise", F_Randomize},
    {"choose", F_Choose},
};

} // namespace

BuiltinBindings MathRandom_Bindings() { return kBindings; }

int64_t Random_Int63(int64_t n)
{
    const uint64_t low = Random_Next32();
    const uint64_t high = Random_Next32();
    const uint64_t v = ((high << 32) | low) & 0x7FFFFFFFFFFFFFFFull;
    if (n == 0)
        return 0;  // callers never ask; the two outputs are drawn all the same
    // |n| as an unsigned number: -2^63 has no signed magnitude.
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const uint64_t r = v % magnitude;
    return n < 0 ? static_cast<int64_t>(0 - r) : static_cast<int64_t>(r);
}

double Math_Random(double upper) { return Random_Real(1.0) * upper; }

double Math_RandomRange(double a, double b) { return Random_Real(1.0) * std::fabs(b - a) + std::fmin(a, b); }

double Math_IRandom(int64_t n)
{
    const double widened = static_cast<double>(n) + (n < 0 ? -1.0 : 1.0);
    return static_cast<double>(Random_Int63(Real_TruncateToInt64(widened)));
}

double Math_IRandomRange(int64_t a, int64_t b) { return static_cast<double>(IRandomRange(a, b)); }

RValue* Math_Choose(RValue* result, int32_t count, RValue** values)
{
    if (count <= 0 || values == nullptr) {
        RValue_Release(result);
        SetReal(result, 0.0);
        return result;
    }
    RValue_Assign(result, values[ChooseIndex(count)]);
    return result;
}
