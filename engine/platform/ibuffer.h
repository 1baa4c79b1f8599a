// IBuffer: the binary buffer interface through which values are saved and
// loaded. Least form: the typed cursor operations that the save form of
// values needs; the buffer kinds (grow, wrap, fixed, fast), alignment and the
// slot table of buffer ids come with the buffer services.
// Invariant: every operation works at the buffer's cursor and advances it.
// May call: nothing here (an interface).
#pragma once

#include <cstdint>

struct RValue;

// Buffer data types used by the typed operations.
enum BufferDataType : int32_t {
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F64 = 9,
    BUFFER_U64 = 12,
};

class IBuffer {
public:
    virtual ~IBuffer() = default;
    // Writes the value converted to the data type (5 through KZGU32, 6 KZGI32,
    // 9 KZGR, 12 RValue_ToInt64).
    virtual int32_t Write(int32_t type, const RValue* value) = 0;
    // Reads into value (released first by the caller): 5 an int64 holding the
    // unsigned number, 6 an int32, 9 a real, 12 an int64.
    virtual int32_t Read(int32_t type, RValue* value) = 0;
    // A null text is written as the one-character text of code 4.
    virtual void WriteCString(const char* text) = 0;
    // A new text in engine memory (the caller frees it), null when none.
    virtual char* ReadCString() = 0;
};
