// Path helpers shared by the file built-ins and the profiler. Both separators,
// '\' and '/', are accepted because game data was written with either.
// Results are allocated through the memory manager; the caller frees them
// with Mem_Free.
// May call: the memory manager.
#pragma once

// The text before the last '\' or '/' of path, with that separator when
// keepSeparator is true. An empty string (never null) when the path has no
// separator, the result would be empty, or path is null.
char* Path_GetDirectory(const char* path, bool keepSeparator);
