// Environment variables for the script built-in environment_get_variable.
// Names and values are UTF-8 on both sides; on Linux the process environment
// already is, so no conversion happens.
// May call: the memory manager, the C library.
#pragma once

// The value of the variable called name as a string allocated through the
// memory manager (free with Mem_Free), or null when it is not set or name is
// null.
char* Win32_GetEnvironmentVariable(const char* name);
