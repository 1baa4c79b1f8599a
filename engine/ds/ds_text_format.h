// The container text format: the value record (WriteValue, ReadValue) and
// the pieces every container's WriteText and ReadText share: the header
// numbers, the choice of reading mode, the checks that refuse a text whose
// counts the remaining bytes cannot hold, and the older colon-separated map
// text. A record is little-endian binary built in a ByteStream and carried
// as its upper-case hex.
// Invariant: a text that passes DsText_CheckValues reads back without
// allocating more than a small multiple of its own length and without
// recursing deeper than kDsTextMaxDepth arrays; anything the writer writes
// passes. Markers in the top byte of a kind word are never written.
// May call: the byte stream, the value, string and array routines, the
// collector's owner stack and write barrier, the debug console.
#pragma once

#include <cstdint>

#include "engine/io/byte_stream.h"
#include "engine/runtime/rvalue.h"

// Reading modes, chosen once per text and passed to every ReadValue.
enum DsTextMode : int32_t {
    kDsTextModeCurrent = 0,  // headers x03
    kDsTextModeLegacy = 1,   // asked for by the caller: every value is a string
    kDsTextModeFirst = 2,    // headers x01
    kDsTextModeSecond = 3,   // headers x02
};

// Header bases: a container's headers are base + 1 to base + 3, and the
// writer uses base + 3.
constexpr int32_t kDsTextStack = 100;
constexpr int32_t kDsTextQueue = 200;
constexpr int32_t kDsTextList = 300;
constexpr int32_t kDsTextMap = 400;
constexpr int32_t kDsTextPriority = 500;
constexpr int32_t kDsTextGrid = 600;
constexpr int32_t kDsTextVersion = 3;

// Arrays nested deeper than this are written empty and refused on reading,
// so that neither a cyclic array nor a crafted text exhausts the stack.
constexpr int32_t kDsTextMaxDepth = 512;

// Appends value's record: the low 24 bits of its kind, then its payload.
void WriteValue(ByteStream* stream, const RValue* value);
// value is released and set undefined, then becomes the record read in
// mode. False when the record holds an array count that the remaining bytes
// cannot hold (4 bytes an element at least) or nests too deep: value is then
// undefined and the stream's position is wherever the fault was found. A
// string longer than what remains takes what remains.
bool ReadValue(RValue* value, ByteStream* stream, int32_t mode);

// The mode for header, or -1 when header is not base + 1 to base + 3.
int32_t DsText_ModeForHeader(int32_t header, int32_t base, bool legacy);
// Whether count items of perItem value records each (at least 4 bytes a
// record) can lie in the bytes that remain. Negative counts never fit.
bool DsText_CountFits(const ByteStream* stream, int64_t count, int64_t perItem);
// Walks count value records from the position without building anything
// and puts the position back: true when ReadValue would accept them all.
bool DsText_CheckValues(ByteStream* stream, int32_t mode, int64_t count);
// Whether the next record (not consumed) will make an array, the one
// collectable kind a text can hold.
bool DsText_NextIsCollectable(ByteStream* stream, int32_t mode);
// result (released first) becomes the stream's hex as a new string.
void DsText_SetResult(RValue* result, const ByteStream* stream);

// The older map text: entries "F:KEY:VALUE" separated by ","; bit 0 of the
// flag character's code makes the key a string, bit 1 the value. A real is
// up to 16 hex digits of the double's bytes, most significant first; a
// string is its bytes as hex pairs. visit receives each entry in order (the
// values are released after it returns).
using DsColonVisit = void (*)(void* context, const RValue* key, const RValue* value);
void DsText_ReadColonForm(const char* text, DsColonVisit visit, void* context);
