#include "engine/corelib/math_numeric.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/vm/builtin_arity.h"
#include "engine/corelib/math_family.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_compare.h"
#include "engine/vm/builtin_args.h"
#include "engine/runtime/runtime_error.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kPiF = 3.1415927f;
// The float nearest 0.0001: fractions below it snap to the integer part.
constexpr float kSnapFraction = 9.9999997e-05f;
constexpr double kTwoTo63 = 9223372036854775808.0;


inline void SetReal(RValue* result, double value) { RValue_InitReal(result, value); }

// The integer part and fraction of v as modff splits them (an infinity's
// fraction is NaN here rather than 0, which keeps v all the same).
float Snap(float v)
{
    const float whole = std::trunc(v);
    return std::fabs(v - whole) < kSnapFraction ? whole : v;
}

// One-argument built-ins of the form result = f(real).
template <double (*F)(double)>
void Unary(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    SetReal(result, F(KZGR(a.Get(), 0)));
}

template <double (*F)(double, double)>
void Binary(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> a(argc, args);
    const double x = KZGR(a.Get(), 0);
    const double y = KZGR(a.Get(), 1);
    SetReal(result, F(x, y));
}

double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Frac(double x)
{
    double whole;
    return std::modf(x, &whole);
}
double Sqr(double x) { return x * x; }
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
double Log2(double x) { return std::log(x) / std::log(2.0); }
double Log10(double x) { return std::log10(x); }
double Sin(double x) { return std::sin(x); }
double Tan(double x) { return std::tan(x); }
double Arctan(double x) { return std::atan(x); }
double Arctan2(double y, double x) { return std::atan2(y, x); }
double DSin(double x) { return std::sin(x * kPi / 180.0); }
double DCos(double x) { return std::cos(x * kPi / 180.0); }
double DTan(double x) { return std::tan(x * kPi / 180.0); }
double DArctan(double x) { return std::atan(x) * 180.0 / kPi; }
double DArctan2(double y, double x) { return std::atan2(y, x) * 180.0 / kPi; }
double RadToDeg(double x) { return x * 180.0 / kPi; }
double Power(double x, double n) { return std::pow(x, n); }
double Logn(double n, double x) { return std::log(x) / std::log(n); }

// The accepted band of arcsin/arccos: [-1 - epsilon, 1 + epsilon], then
// clamped into [-1, 1]; false (NaN too) outside it.
bool InArcBand(double* x)
{
    if (!(*x >= -1.0 - g_MathEpsilon && *x <= 1.0 + g_MathEpsilon))
        return false;
    *x = std::fmax(-1.0, std::fmin(1.0, *x));
    return true;
}

void F_Abs(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    SetReal(result, Math_Abs(KZGR(a.Get(), 0)));
}

void F_Sign(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    SetReal(result, Math_Sign(KZGR(a.Get(), 0)));
}

void F_Round(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    SetReal(result, Math_Round(KZGR(a.Get(), 0)));
}

void F_Sqrt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    const double x = KZGR(a.Get(), 0);
    SetReal(result, 0.0);
    if (std::isnan(x)) {
        ReportRuntimeError("Cannot apply sqrt to NaN");
        return;
    }
    if (x < 0.0) {
        ReportRuntimeError("Cannot apply sqrt to negative number.");
        return;
    }
    result->real = std::sqrt(x);
}

void F_Cos(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    SetReal(result, Math_Cos(KZGR(a.Get(), 0)));
}

void F_Arcsin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    double x = KZGF(a.Get(), 0);
    SetReal(result, 0.0);
    if (!InArcBand(&x)) {
        ReportRuntimeError("Error in function arcsin().");
        return;
    }
    result->real = std::asin(x);
}

void F_Arccos(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    double x = KZGR(a.Get(), 0);
    SetReal(result, 0.0);
    if (!InArcBand(&x)) {
        ReportRuntimeError("Error in function arccos().");
        return;
    }
    result->real = std::acos(x);
}

void F_DArcsin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    double x = KZGR(a.Get(), 0);
    SetReal(result, 0.0);
    if (!InArcBand(&x)) {
        ReportRuntimeError("Error in function arcsin().");
        return;
    }
    result->real = std::asin(x) * 180.0 / kPi;
}

void F_DArccos(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    double x = KZGR(a.Get(), 0);
    SetReal(result, 0.0);
    if (!InArcBand(&x)) {
        ReportRuntimeError("Error in function arccos().");
        return;
    }
    result->real = std::acos(x) * 180.0 / kPi;
}

void F_DegToRad(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    SetReal(result, Math_DegToRad(KZGR(a.Get(), 0)));
}

void F_Lerp(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> a(argc, args);
    const double from = KZGR(a.Get(), 0);
    const double to = KZGR(a.Get(), 1);
    const double t = KZGR(a.Get(), 2);
    SetReal(result, t * (to - from) + from);
}

void F_Clamp(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> a(argc, args);
    const double x = KZGR(a.Get(), 0);
    const double low = KZGR(a.Get(), 1);
    const double high = KZGR(a.Get(), 2);
    SetReal(result, Math_Clamp(x, low, high));
}

// The index of the chosen argument of min (wantLarger false) or max: ties
// keep the earlier one and NaN never wins a comparison.
template <typename ReadReal>
int32_t ChooseExtreme(int32_t count, bool wantLarger, ReadReal read)
{
    int32_t chosen = 0;
    double best = read(0);
    for (int32_t i = 1; i < count; ++i) {
        const double r = read(i);
        if (wantLarger ? best < r : best > r) {
            chosen = i;
            best = r;
        }
    }
    return chosen;
}

void MinMax(RValue* result, int32_t argc, RValue* args, bool wantLarger)
{
    if (argc <= 0 || args == nullptr) {
        SetReal(result, 0.0);
        return;
    }
    const int32_t chosen = ChooseExtreme(argc, wantLarger, [args](int32_t i) { return KZGR(args, i); });
    RValue_Assign(result, &args[chosen]);
}

void F_Min(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) { MinMax(result, argc, args, false); }
void F_Max(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) { MinMax(result, argc, args, true); }

void F_Mean(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 0 || args == nullptr) {
        SetReal(result, 0.0);
        return;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < argc; ++i)
        sum += KZGR(args, i);
    SetReal(result, sum / argc);
}

void F_Median(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 0 || args == nullptr) {
        SetReal(result, 0.0);
        return;
    }
    std::vector<double> values(static_cast<size_t>(argc));
    for (int32_t i = 0; i < argc; ++i)
        values[static_cast<size_t>(i)] = KZGR(args, i);
    std::qsort(values.data(), values.size(), sizeof(double), &Compare_Reals);
    SetReal(result, values[static_cast<size_t>(argc / 2)]);
}

void F_PointDistance(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<4> a(argc, args);
    const float x1 = KZGF(a.Get(), 0), y1 = KZGF(a.Get(), 1);
    const float x2 = KZGF(a.Get(), 2), y2 = KZGF(a.Get(), 3);
    const float dx = x2 - x1, dy = y2 - y1;
    SetReal(result, std::sqrt(dy * dy + dx * dx));
}

void F_PointDistance3D(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<6> a(argc, args);
    const float x1 = KZGF(a.Get(), 0), y1 = KZGF(a.Get(), 1), z1 = KZGF(a.Get(), 2);
    const float x2 = KZGF(a.Get(), 3), y2 = KZGF(a.Get(), 4), z2 = KZGF(a.Get(), 5);
    const float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    SetReal(result, std::sqrt((dy * dy + dx * dx) + dz * dz));
}

void F_PointDirection(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<4> a(argc, args);
    const float x1 = KZGF(a.Get(), 0), y1 = KZGF(a.Get(), 1);
    const float x2 = KZGF(a.Get(), 2), y2 = KZGF(a.Get(), 3);
    SetReal(result, Math_PointDirection(x1, y1, x2, y2));
}

void F_LengthdirX(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> a(argc, args);
    const float direction = KZGF(a.Get(), 1);
    const float length = KZGF(a.Get(), 0);
    SetReal(result, Math_LengthdirX(length, direction));
}

void F_LengthdirY(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> a(argc, args);
    const float direction = KZGF(a.Get(), 1);
    const float length = KZGF(a.Get(), 0);
    SetReal(result, Math_LengthdirY(length, direction));
}

void F_DotProduct(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<4> a(argc, args);
    const double x1 = KZGR(a.Get(), 0), y1 = KZGR(a.Get(), 1);
    const double x2 = KZGR(a.Get(), 2), y2 = KZGR(a.Get(), 3);
    SetReal(result, x1 * x2 + y1 * y2);
}

void F_DotProduct3D(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<6> a(argc, args);
    const double x1 = KZGR(a.Get(), 0), y1 = KZGR(a.Get(), 1), z1 = KZGR(a.Get(), 2);
    const double x2 = KZGR(a.Get(), 3), y2 = KZGR(a.Get(), 4), z2 = KZGR(a.Get(), 5);
    SetReal(result, (x1 * x2 + y1 * y2) + z1 * z2);
}

void F_DotProductNormalised(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<4> a(argc, args);
    const float x1 = KZGF(a.Get(), 0), y1 = KZGF(a.Get(), 1);
    const float x2 = KZGF(a.Get(), 2), y2 = KZGF(a.Get(), 3);
    const float dot = x1 * x2 + y1 * y2;
    const float length2 = std::sqrt(x2 * x2 + y2 * y2);
    const float length1 = std::sqrt(x1 * x1 + y1 * y1);
    SetReal(result, dot / (length2 * length1));
}

void F_DotProduct3DNormalised(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<6> a(argc, args);
    const float x1 = KZGF(a.Get(), 0), y1 = KZGF(a.Get(), 1), z1 = KZGF(a.Get(), 2);
    const float x2 = KZGF(a.Get(), 3), y2 = KZGF(a.Get(), 4), z2 = KZGF(a.Get(), 5);
    const float dot = (x1 * x2 + y1 * y2) + z1 * z2;
    const float length2 = std::sqrt((x2 * x2 + y2 * y2) + z2 * z2);
    const float length1 = std::sqrt((x1 * x1 + y1 * y1) + z1 * z1);
    SetReal(result, dot / (length2 * length1));
}

void F_AngleDifference(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Registered with one argument, but compiled calls pass both angles.
    PaddedArgs<2> a(argc, args);
    const float from = KZGF(a.Get(), 0);
    const float to = KZGF(a.Get(), 1);
    SetReal(result, std::fmod(std::fmod(from - to, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

void F_MathSetEpsilon(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    const double e = KZGR(a.Get(), 0);
    if (!(e >= 0.0 && e < 1.0))
        return;
    g_MathEpsilon = e == 0.0 ? 1e-11 : e;
}

void F_MathGetEpsilon(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { SetReal(result, g_MathEpsilon); }

constexpr BuiltinBinding kBindings[] = {
    {"abs", F_Abs},
    {"round", F_Round},
    {"floor", Unary<Floor>},
    {"ceil", Unary<Ceil>},
    {"sign", F_Sign},
    {"frac", Unary<Frac>},
    {"sqrt", F_Sqrt},
    {"sqr", Unary<Sqr>},
    {"exp", Unary<Exp>},
    {"ln", Unary<Ln>},
    {"log2", Unary<Log2>},
    {"log10", Unary<Log10>},
    {"sin", Unary<Sin>},
    {"cos", F_Cos},
    {"tan", Unary<Tan>},
    {"arcsin", F_Arcsin},
    {"arccos", F_Arccos},
    {"arctan", Unary<Arctan>},
    {"arctan2", Binary<Arctan2>},
    {"dsin", Unary<DSin>},
    {"dcos", Unary<DCos>},
    {"dtan", Unary<DTan>},
    {"darcsin", F_DArcsin},
    {"darccos", F_DArccos},
    {"darctan", Unary<DArctan>},
    {"darctan2", Binary<DArctan2>},
    {"degtorad", F_DegToRad},
    {"radtodeg", Unary<RadToDeg>},
    {"power", Binary<Power>},
    {"logn", Binary<Logn>},
    {"min", F_Min},
    {"max", F_Max},
    {"mean", F_Mean},
    {"median", F_Median},
    {"clamp", F_Clamp},
    {"lerp", F_Lerp},
    {"point_distance", F_PointDistance},
    {"point_direction", F_PointDirection},
    {"lengthdir_x", F_LengthdirX},
    {"lengthdir_y", F_LengthdirY},
    {"point_distance_3d", F_PointDistance3D},
    {"dot_product", F_DotProduct},
    {"dot_product_normalised", F_DotProductNormalised},
    {"dot_product_normalized", F_DotProductNormalised},
    {"dot_product_3d", F_DotProduct3D},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised},
    {"dot_product_3d_normalized", F_DotProduct3DNormalised},
    {"math_set_epsilon", F_MathSetEpsilon},
    {"math_get_epsilon", F_MathGetEpsilon},
    {"angle_difference", F_AngleDifference},
};

// Compiled code hands over pointers to its own values; they are read as
// the built-in reads its arguments.
RValue* MinMaxValues(RValue* result, int32_t count, RValue** values, bool wantLarger)
{
    if (count <= 0 || values == nullptr) {
        RValue_Release(result);
        SetReal(result, 0.0);
        return result;
    }
    const int32_t chosen = ChooseExtreme(count, wantLarger, [values](int32_t i) { return KZGR(values[i], 0); });
    RValue_Assign(result, values[chosen]);
    return result;
}

} // namespace

BuiltinBindings MathNumeric_Bindings() { return kBindings; }

RValue* Math_Min(RValue* result, int32_t count, RValue** values) { return MinMaxValues(result, count, values, false); }
RValue* Math_Max(RValue* result, int32_t count, RValue** values) { return MinMaxValues(result, count, values, true); }

double Math_Cos(double radians) { return std::cos(radians); }

float Math_LengthdirX(float length, float direction)
{
    return Snap(length * std::cos(direction * kPiF / 180.0f));
}

float Math_LengthdirY(float length, float direction)
{
    return Snap(-(length * std::sin(direction * kPiF / 180.0f)));
}

float Math_PointDirection(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f)
            return 270.0f;
        if (dy < 0.0f)
            return 90.0f;
        return 0.0f;
    }
    const float d = std::atan2(dy, dx) * 180.0f / kPiF;
    return d <= 0.0f ? -d : 360.0f - d;
}

double Math_Round(double x)
{
    if (!std::isfinite(x))
        return x;
    // llrint has no answer outside the 64-bit range.
    if (std::fabs(x) >= kTwoTo63)
        return x == -kTwoTo63 ? x : 0.0;
    return static_cast<double>(std::llrint(x));
}

int Compare_Reals(const void* a, const void* b)
{
    const double difference = *static_cast<const double*>(a) - *static_cast<const double*>(b);
    if (difference == 0.0)
        return 0;
    return difference < 0.0 ? -1 : 1;
}
