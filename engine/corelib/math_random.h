// The random built-ins (random, random_range, irandom, irandom_range,
// choose, the seed built-ins) and their typed entries for compiled code.
// Every draw goes through the one WELL512 generator; how many outputs each
// call consumes is fixed (irandom* two, random* and choose one, choose() and
// the seed built-ins none), so a seed replays a game's choices exactly.
// Invariant: a typed entry consumes the same outputs and gives the same
// numbers as its built-in.
// May call: the generator, the argument getters, the value copy routines,
// the clock, the run-time error report.
#pragma once

#include <cstdint>

struct RValue;

// Set by the rollback layer while a multiplayer game runs: seed changes are
// then reported (the report does not stop them).
extern uint8_t g_RandomSeedReadOnly;

// A number in [0, |n|) carrying the sign of n, from two generator outputs
// (low word first); n is never 0.
int64_t Random_Int63(int64_t n);

double Math_Random(double upper);
double Math_RandomRange(double a, double b);
double Math_IRandom(int64_t n);
double Math_IRandomRange(int64_t a, int64_t b);
// Copies one of the values into result (releasing what it held) and returns
// result; no values give the real 0 and draw nothing.
RValue* Math_Choose(RValue* result, int32_t count, RValue** values);
