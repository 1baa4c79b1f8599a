// The string built-ins that build, format, split, join and trim text
// (`string`, `string_format`, `string_ext`, `string_concat*`, `string_join*`,
// `string_split*`, `string_trim*`), the replacements (`string_replace*`) and
// the per-character callback `string_foreach`.
// Invariant: a handler never writes past the arguments it was given (a
// missing optional argument takes its default) and every text it builds
// goes through TextBuilder, so an impossible size is reported by the memory
// manager and leaves a neutral result instead of a crash. Values passed to a
// callback are released on every way out, exceptions included.
// May call: the text routines, the UTF-8 routines, the argument getters,
// value printing, arrays, method calls, the run-time error report.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;

void F_String(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringFormat(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringConcat(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringConcatExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringJoin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringJoinExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringSplit(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringSplitExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringTrim(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringTrimStart(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringTrimEnd(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringReplace(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringReplaceAll(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringForeach(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
