// The command-line parser over one table of options (the options
// themselves live in engine/platform/run_options.h, where every layer reads
// them). Runner_ParseCommandLine
// resets every option to its default and applies the tokens in order; the
// parameter list keeps every token, known or not. Tokens are split at
// characters below '!' outside double quotes; quotes are not copied.
// May call: the consoles (for the output sinks), the platform helpers.
#pragma once

#include <cstddef>

#include "engine/platform/run_options.h"

constexpr size_t kTokenBufferBytes = 4096;

// Reads the next token into the token buffer and the parameter list; returns
// the position after it (unchanged at the end of the text).
size_t Runner_NextToken(size_t position, const char* text);
const char* Runner_LastToken();
void Runner_ParseCommandLine(const char* text);
