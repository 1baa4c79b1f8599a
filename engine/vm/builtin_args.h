// The argument getters of built-in functions: each reads argument n (counted
// from 0) of the contiguous argument array, accepts the kinds that make sense
// for the wanted C type, converts, and otherwise reports the uniform argument
// error "<built-in> argument <n + 1> incorrect type (<kind name>) expecting a
// ..." (or one of its fixed variants) through the run-time error routine,
// returning the stated fallback when the report returns.
// Invariant: a getter reports at most once per call and never throws by
// itself; messages name the running built-in, "Unknown Function" when none.
// May call: the conversions and value printing, the script number
// conversion, the frame scratch area, the built-in registry and script
// table (callable test, the `method` built-in), the run-time error report.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;
struct ArrayRecord;

// Number and truth getters. Strings whose first character is an ASCII digit,
// and objects, go through the script number conversion first.
bool KZGB(const RValue* args, int32_t n);
float KZGF(const RValue* args, int32_t n);
// Reals are read inline: most arguments of the hot built-ins are reals.
double KZGR_Convert(const RValue* args, int32_t n);
inline double KZGR(const RValue* args, int32_t n)
{
    return RValue_GetKind(&args[n]) == VALUE_REAL ? args[n].real : KZGR_Convert(args, n);
}
int32_t KZGI32(const RValue* args, int32_t n);
uint32_t KZGU32(const RValue* args, int32_t n);
int64_t Arg_GetInt64(const RValue* args, int32_t n);
// -1 after a report.
int64_t Arg_GetNumberOrPtr(const RValue* args, int32_t n);

// A string's text ("" for a null record or text); the printed text of other
// printable kinds, copied into the frame scratch area (valid until the next
// frame starts); "" after a report.
const char* KZGS(const RValue* args, int32_t n);
void* Arg_GetPointer(const RValue* args, int32_t n);
// A struct or any non-instance object; null after a report.
KZObjectBase* Arg_GetStruct(const RValue* args, int32_t n);
// The array's record (may be null); with refuseImmutable an immutable record
// is refused. Messages count the argument from 0.
ArrayRecord* Arg_GetArray(const RValue* args, int32_t n, bool refuseImmutable);
// A method value unchanged, or a function id (number or script ref) made
// into a new unbound method value in the frame scratch area; null after a
// report. Messages count the argument from 0.
RValue* Arg_GetMethod(RValue* args, int32_t n, CInstance* self, CInstance* other);
// Reports "<built-in>() must be called in an instance context" unless self is
// an instance.
void Arg_RequireInstance(CInstance* self);

// The index of a ref of refType; -1 (reported unless quiet) for undefined,
// an object or a ref of another type; other kinds read as KZGI32.
int32_t Arg_GetRefIndex(const RValue* args, int32_t n, int32_t refType, bool quiet);
// Arg_GetRefIndex, then (unless skipCheck) an index outside 0 .. maximum - 1
// or whose table entry is null is reported as an invalid reference. The
// index is returned even after the report; the built-in must not use it then.
int32_t Arg_GetHandleIndex(const RValue* args, int32_t n, int32_t refType, int32_t maximum, void* const* table,
                           bool skipCheck, bool quiet);
using HandleValidityTest = bool (*)(int32_t index);
// Arg_GetRefIndex, then (unless skipCheck or no test) a false answer of the
// test is reported as an invalid reference; the index is returned as found.
int32_t Arg_GetHandleChecked(const RValue* args, int32_t n, int32_t refType, HandleValidityTest test,
                             bool skipCheck, bool quiet);

// Whether the value can be called: a method object, or a number or script
// ref naming a registered built-in or an existing script.
bool RValue_IsMethodOrScriptIndex(const RValue* value);
