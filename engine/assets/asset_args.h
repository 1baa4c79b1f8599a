// Argument readers shared by the asset built-ins: a string or an array of
// strings as a list of C strings.
// May call: the memory manager, the debug console.
#pragma once

#include <cstdint>

struct RValue;

// Argument n as C strings: one for a string, every string element in order
// for an array (other elements skipped, so the count may be below the
// array's length, even 0). The block comes from Mem_Alloc and the caller
// frees it with Mem_Free; its pointers point into the argument's own string
// values (nothing is copied), so it is used while the arguments live. An
// array without elements, or any other kind, writes a line naming the
// function and the 1-based parameter to the debug console and gives null;
// no script error is raised. *count is set in every case.
const char** Arg_GetStringList(const RValue* args, int32_t n, const char* functionName, int32_t* count);
