// The numeric built-ins (rounding, powers and logarithms, trigonometry in
// radians and degrees, the 2D helpers, dot products, min/max/mean/median,
// the comparison epsilon) and the typed entries through which compiled code
// calls the hottest of them without building argument values.
// Invariant: each typed entry gives exactly the numbers of its built-in;
// lengthdir_*, point_direction, point_distance*, angle_difference, arcsin
// and the normalised dot products compute in single precision.
// May call: the argument getters, the value copy routines, the run-time
// error report, g_MathEpsilon.
#pragma once

#include <cmath>
#include <cstdint>

struct RValue;

// The smallest entries are inline: compiled code calls them at hundreds of
// places, where a call would cost more than the work.
inline double Math_Abs(double x) { return std::fabs(x); }
inline double Math_Sign(double x) { return x > 0.0 ? 1.0 : (x == 0.0 ? 0.0 : -1.0); }
// high when high < m, else m, where m = low when low > x, else x (so a NaN
// x stays NaN and high wins over a larger low).
inline double Math_Clamp(double x, double low, double high)
{
    const double m = low > x ? low : x;
    return high < m ? high : m;
}
// Copies the chosen value into result (releasing what it held) and returns
// result; no values give the real 0.
RValue* Math_Min(RValue* result, int32_t count, RValue** values);
RValue* Math_Max(RValue* result, int32_t count, RValue** values);
double Math_Cos(double radians);
inline double Math_DegToRad(double degrees) { return degrees * 3.141592653589793 / 180.0; }
float Math_LengthdirX(float length, float direction);
float Math_LengthdirY(float length, float direction);
float Math_PointDirection(float x1, float y1, float x2, float y2);

// round: ties to even through a 64-bit integer; infinities and NaN unchanged.
double Math_Round(double x);
// The ordering median sorts with: 0, -1, or 1 (also for NaN).
int Compare_Reals(const void* a, const void* b);
