// The typed values of a saved game and the checked reader over them. Values
// go through the buffer's own typed writes and reads, so a buffer's
// alignment places each one. SaveReader never trusts what it reads: every
// count is weighed against the bytes left before anything is made for it,
// a read past the end fails, and the first failure is kept as a message
// naming the offset. SavedValue is a script value read into plain memory
// (the staging form of a saved game): nothing in the running game changes
// until the whole save has been read.
// Invariant: a SavedValue array is at most kSavedValueMaxDepth deep; a
// pointer is read as the null pointer; kinds without a payload read as
// undefined (unset stays unset).
// May call: the buffer interface, script values, arrays, the collector's
// owner stack and write barrier.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;
class KZObjectBase;
struct RValue;

constexpr int32_t kSavedValueMaxDepth = 4096;

// Writes through the buffer's typed writes; a write that does not fit is
// dropped by the buffer itself.
class SaveWriter {
public:
    explicit SaveWriter(IBuffer* buffer) : m_buffer(buffer) {}
    void S16(int16_t value);
    void S32(int32_t value);
    void U32(uint32_t value);
    void U64(uint64_t value);
    void F32(float value);
    void F64(double value);
    // A null text is written as the one-character text of code 4.
    void Text(const char* text);
    void Text(const std::string& text) { Text(text.c_str()); }
    IBuffer* Buffer() const { return m_buffer; }

private:
    IBuffer* m_buffer;
};

class SaveReader {
public:
    explicit SaveReader(IBuffer* buffer);
    bool S16(int16_t* out);
    bool S32(int32_t* out);
    bool U32(uint32_t* out);
    bool U64(uint64_t* out);
    bool F32(float* out);
    bool F64(double* out);
    bool Text(std::string* out);
    // A count of elements of at least bytesEach bytes each: false (with a
    // message naming what) when negative or when the bytes left cannot hold
    // them.
    bool Count(int32_t* out, int64_t bytesEach, const char* what);
    // Records the first failure; always false.
    bool Fail(const std::string& what);
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    int64_t Remaining() const;
    // The cursor, as the buffer counts it.
    int64_t Offset() const;

private:
    bool ReadNumber(int32_t type, RValue* value);

    IBuffer* m_buffer;
    // Wrap buffers never run out: a save in one may not be longer than the
    // buffer, so their reads spend this budget.
    int64_t m_wrapBudget = 0;
    std::string m_error;
};

struct SavedValue {
    uint32_t kind = 5;  // undefined
    double real = 0.0;
    int64_t i64 = 0;
    int32_t i32 = 0;
    std::string text;
    std::vector<SavedValue> items;
};

void SavedValue_Write(SaveWriter& writer, const RValue* value);
bool SavedValue_Read(SaveReader& reader, SavedValue* out);
// A new script value (the caller owns its reference); arrays are made
// against owner for the collector's write barrier.
void SavedValue_ToRValue(const SavedValue& saved, RValue* out, KZObjectBase* owner);
