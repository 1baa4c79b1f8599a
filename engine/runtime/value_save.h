// The save form of a script value, as the global state is written to and
// read from a buffer: the kind number (u32), then by kind the double (real,
// bool), the text (string), the element count (s32) and each element in
// this same form (array with a record), the raw payload as a 64-bit integer
// (pointer, int64, ref) or the integer (int32); nothing more for the rest.
// Invariant: what RValue_WriteToBuffer writes, RValue_ReadFromBuffer reads
// back to an equal value (pointers as their address, objects as nothing).
// May call: the buffer interface, strings, arrays, the collector's owner
// stack and write barrier.
#pragma once

#include "engine/runtime/rvalue.h"

class IBuffer;

void RValue_WriteToBuffer(const RValue* value, IBuffer* buffer);
// value is taken as holding nothing; it is fully written.
void RValue_ReadFromBuffer(RValue* value, IBuffer* buffer);
