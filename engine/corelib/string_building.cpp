// The string building, formatting, splitting and trimming built-ins, with
// the replacements and string_foreach; the binding table last.
#include "engine/corelib/string_building.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/corelib/math_family.h"
#include "engine/corelib/text_format.h"
#include "engine/corelib/utf8_text.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_text.h"
#include "engine/vm/builtin_args.h"
#include "engine/runtime/runtime_error.h"

namespace {

// ---- Small helpers ------------------------------------------------------------------------

KZObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<KZObjectBase*>(instance); }

// A real argument as a whole number, kept well inside 64 bits (NaN: 0).
int64_t WholeNumber(double real)
{
    if (std::isnan(real))
        return 0;
    constexpr double kLimit = 4.0e15;
    return static_cast<int64_t>(std::clamp(real, -kLimit, kLimit));
}

double OptionalReal(int32_t argc, const RValue* args, int32_t n, double fallback)
{
    return n < argc ? KZGR(args, n) : fallback;
}

const char* OptionalText(int32_t argc, const RValue* args, int32_t n) { return n < argc ? KZGS(args, n) : ""; }

void SetText(RValue* result, const char* bytes, size_t n)
{
    TextBuilder text;
    text.Append(bytes, n);
    text.MoveInto(result);
}

// result becomes a string that takes over text (engine memory); null gives
// the empty string.
void AdoptText(RValue* result, char* text)
{
    if (text == nullptr) {
        RValue_SetStringCopy(result, "");
        return;
    }
    auto* record = static_cast<StringRecord*>(KAVO_ALLOC(sizeof(StringRecord), false));
    if (record == nullptr) {
        Mem_Free(text);
        RValue_SetStringCopy(result, "");
        return;
    }
    record->text = text;
    record->count = 1;
    record->length = static_cast<int32_t>(std::strlen(text));
    RValue_Release(result);
    result->str = record;
    result->flags = 0;
    result->kind = VALUE_STRING;
}

// result becomes a new empty array owned by the running code's self; null
// when the collector could not make one (result is then undefined).
ArrayRecord* NewArrayResult(RValue* result)
{
    RValue_Release(result);
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    ArrayRecord* record = ArrayRecord_Create();
    if (record == nullptr)
        return nullptr;
    record->owner = g_ArrayOwnerSelf;
    KZObjectBase* holder = GC_TopOwner();
    GC_WriteBarrier(holder != nullptr ? holder : g_GlobalObject, record->thing);
    result->arr = record;
    result->kind = VALUE_ARRAY;
    return record;
}

int32_t ArrayLength(const RValue* value)
{
    return RValue_GetKind(value) == VALUE_ARRAY && value->arr != nullptr && value->arr->items != nullptr
               ? value->arr->length
               : 0;
}

// The elements a range covers, in visiting order.
struct Range {
    int64_t start = 0;
    int64_t count = 0;
    int64_t step = 1;
};

// start from a 0-based offset: from the end when negative, never past n.
int64_t RangeStart(int64_t offset, int64_t n) { return offset >= 0 ? std::min(offset, n) : std::max(offset + n, int64_t{0}); }

Range RangeFrom(int64_t start, int64_t length, int64_t n)
{
    Range range;
    range.start = start;
    if (length >= 0) {
        range.count = std::min(length, n - start);
    } else {
        range.count = std::min(-length, start + 1);
        range.step = -1;
    }
    return range;
}

// The array range of string_concat_ext and string_join_ext: offset and
// length arguments at n and n + 1.
Range ArrayRange(int32_t argc, const RValue* args, int32_t n, int64_t length)
{
    const int64_t start = RangeStart(WholeNumber(OptionalReal(argc, args, n, 0.0)), length);
    return RangeFrom(start, WholeNumber(OptionalReal(argc, args, n + 1, static_cast<double>(length))), length);
}

// Appends the texts of the range's elements, each followed by the delimiter
// (when one is given); answers how many were appended.
int64_t AppendElementTexts(TextBuilder* out, const RValue* array, Range range, const char* delimiter)
{
    int64_t appended = 0;
    for (int64_t k = 0, i = range.start; k < range.count; ++k, i += range.step) {
        // Re-read the record each time: printing a struct runs its toString.
        if (i < 0 || i >= ArrayLength(array))
            continue;  // the place after the last element of a downward range
        out->Append(KZGS(array->arr->items, static_cast<int32_t>(i)));
        if (delimiter != nullptr)
            out->Append(delimiter);
        ++appended;
    }
    return appended;
}

// ---- string, string_format, string_ext ----------------------------------------------------

void FormatWithArguments(RValue* result, const char* format, int32_t count, const RValue* values)
{
    std::vector<const char*> texts(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        texts[static_cast<size_t>(i)] = KZGS(values, i);
    String_FormatPlaceholders(format, texts).MoveInto(result);
}

// Every finite double's decimal expansion ends within 1,074 places after the
// point, so beyond that printf would only add zeros.
constexpr int32_t kExactDecimals = 1100;

// Trims a text of whitespace characters at its start and/or end.
void TrimWhitespace(RValue* result, const char* text, bool start, bool end)
{
    const char* first = text;
    if (start) {
        while (*first != '\0' && Utf8_IsWhitespace(first))
            first = Text_NextChar(first);
    }
    const char* last = first + std::strlen(first);
    if (end) {
        last = first;
        for (const char* p = first; *p != '\0';) {
            const bool blank = Utf8_IsWhitespace(p);
            p = Text_NextChar(p);
            if (!blank)
                last = p;
        }
    }
    SetText(result, first, static_cast<size_t>(last - first));
}

enum TrimSide { kTrimBoth, kTrimStart, kTrimEnd };

void Trim(RValue* result, int32_t argc, RValue* args, TrimSide side, const char* countMessage, const char* setMessage)
{
    RValue_Release(result);
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    if (argc != 1 && argc != 2) {
        ReportRuntimeErrorText(countMessage);
        return;
    }
    const char* text = KZGS(args, 0);
    if (argc == 1) {
        TrimWhitespace(result, text, side != kTrimEnd, side != kTrimStart);
        return;
    }
    const bool isArray = RValue_GetKind(&args[1]) == VALUE_ARRAY;
    const ArrayRecord* set = Arg_GetArray(args, 1, false);
    if (!isArray)
        return;  // reported by the getter
    int32_t skipped = 0;
    if (side != kTrimEnd) {
        skipped = String_TrimSetStart(text, set);
        if (skipped < 0) {
            ReportRuntimeErrorText(setMessage);
            return;
        }
    }
    int32_t kept = static_cast<int32_t>(std::strlen(text + skipped));
    if (side != kTrimStart) {
        kept = String_TrimSetEnd(text + skipped, set);
        if (kept < 0) {
            ReportRuntimeErrorText(setMessage);
            return;
        }
    }
    SetText(result, text + skipped, static_cast<size_t>(kept));
}

// ---- Splitting -----------------------------------------------------------------------------

struct Piece {
    size_t offset;
    size_t length;
};

// Stores the pieces of text into a new array, last first, so that the array
// grows once to its final size.
void StorePieces(RValue* result, const char* text, const std::vector<Piece>& pieces)
{
    if (NewArrayResult(result) == nullptr)
        return;
    for (size_t i = pieces.size(); i-- > 0;) {
        RValue piece;
        piece.flags = 0;
        piece.i64 = 0;
        piece.kind = VALUE_UNDEFINED;
        SetText(&piece, text + pieces[i].offset, pieces[i].length);
        ArrayRecord_SetGrow(result, &piece, g_ArrayOwnerSelf, static_cast<int32_t>(i));
        RValue_Release(&piece);
    }
}

// The one-element array of string_split when there is nothing to split by.
void StoreWholeValue(RValue* result, const RValue* value)
{
    if (NewArrayResult(result) != nullptr)
        ArrayRecord_SetGrow(result, value, g_ArrayOwnerSelf, 0);
}

void AddPiece(std::vector<Piece>* pieces, const char* text, const char* from, const char* to, bool removeEmpty)
{
    if (to != from || !removeEmpty)
        pieces->push_back(Piece{static_cast<size_t>(from - text), static_cast<size_t>(to - from)});
}

struct SplitOptions {
    bool removeEmpty = false;
    double maxSplits = 2147483647.0;
    bool maxGiven = false;
};

SplitOptions ReadSplitOptions(int32_t argc, const RValue* args)
{
    SplitOptions options;
    if (argc > 2)
        options.removeEmpty = KZGB(args, 2);
    if (argc > 3) {
        options.maxSplits = KZGR(args, 3);
        options.maxGiven = true;
    }
    return options;
}

// The value passed to each callback of string_foreach, released on every way
// out of the loop.
struct CallbackArguments {
    RValue values[2];
    CallbackArguments()
    {
        for (RValue& value : values) {
            value.i64 = 0;
            value.flags = 0;
            value.kind = VALUE_UNDEFINED;
        }
    }
    ~CallbackArguments()
    {
        for (RValue& value : values)
            RValue_Release(&value);
    }
    CallbackArguments(const CallbackArguments&) = delete;
    CallbackArguments& operator=(const CallbackArguments&) = delete;
};

struct ReleasedValue {
    RValue value;
    ReleasedValue()
    {
        value.i64 = 0;
        value.flags = 0;
        value.kind = VALUE_UNDEFINED;
    }
    ~ReleasedValue() { RValue_Release(&value); }
    ReleasedValue(const ReleasedValue&) = delete;
    ReleasedValue& operator=(const ReleasedValue&) = delete;
};

} // namespace

void F_String(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 0) {
        RValue_SetStringCopy(result, "");
        return;
    }
    if (RValue_GetKind(&args[0]) == VALUE_STRING && argc > 1) {
        FormatWithArguments(result, RValue_StringTextOrEmpty(&args[0]), argc - 1, args + 1);
        return;
    }
    PrintBuffer text(256);
    text.Append(&args[0]);
    RValue_SetStringCopy(result, text.Text());
}

void F_StringFormat(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc > 0 && RValue_GetKind(&args[0]) == VALUE_STRING) {
        RValue_Assign(result, &args[0]);
        return;
    }
    const double real = OptionalReal(argc, args, 0, 0.0);
    const int64_t total = std::max<int64_t>(argc > 1 ? KZGI32(args, 1) : 0, 0);
    const int64_t decimals = std::max<int64_t>(argc > 2 ? KZGI32(args, 2) : 0, 0);
    const int64_t width = decimals > 0 ? total + decimals + 1 : total;

    // Beyond the exact expansion the digits are zeros, added here rather
    // than by printf; the width is applied here too, as it may exceed int.
    const bool finite = std::isfinite(real);
    const int32_t printed = finite ? static_cast<int32_t>(std::min<int64_t>(decimals, kExactDecimals)) : 0;
    const int64_t zeros = finite ? decimals - printed : 0;
    char digits[kExactDecimals + 400];
    if (finite)
        std::snprintf(digits, sizeof digits, "%.*f", printed, real);
    else
        std::snprintf(digits, sizeof digits, "%f", real);
    const int64_t length = static_cast<int64_t>(std::strlen(digits)) + zeros;
    const int64_t padding = std::max<int64_t>(width - length, 0);

    TextBuilder out;
    if (!out.Reserve(static_cast<size_t>(padding + length)))
        return;  // the memory manager has reported; the result stays as it was
    out.AppendRepeated(' ', static_cast<size_t>(padding));
    out.Append(digits);
    out.AppendRepeated('0', static_cast<size_t>(zeros));
    out.MoveInto(result);
}

void F_StringExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || RValue_GetKind(&args[0]) != VALUE_STRING) {
        ReportRuntimeError("string_ext :: argument 0 is not a string");
        return;
    }
    if (argc < 2 || RValue_GetKind(&args[1]) != VALUE_ARRAY) {
        ReportRuntimeError("string_ext :: argument 1 is not an array");
        return;
    }
    const RValue* array = &args[1];
    std::vector<const char*> texts(static_cast<size_t>(ArrayLength(array)));
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = static_cast<int32_t>(i) < ArrayLength(array) ? KZGS(array->arr->items, static_cast<int32_t>(i)) : "";
    String_FormatPlaceholders(RValue_StringTextOrEmpty(&args[0]), texts).MoveInto(result);
}

void F_StringConcat(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        ReportRuntimeError("string_concat :: needs at least 1 argument to operate on");
        return;
    }
    TextBuilder out;
    for (int32_t i = 0; i < argc; ++i)
        out.Append(KZGS(args, i));
    out.MoveInto(result);
}

void F_StringConcatExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || RValue_GetKind(&args[0]) != VALUE_ARRAY) {
        ReportRuntimeError("string_build_ext :: argument 0 is not an array");
        return;
    }
    TextBuilder out;
    AppendElementTexts(&out, &args[0], ArrayRange(argc, args, 1, ArrayLength(&args[0])), nullptr);
    out.MoveInto(result);
}

void F_StringJoin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2) {
        RValue_SetStringCopy(result, "");
        return;
    }
    const char* delimiter = KZGS(args, 0);
    const size_t delimiterLength = std::strlen(delimiter);
    TextBuilder out;
    for (int32_t i = 1; i < argc; ++i) {
        out.Append(KZGS(args, i));
        out.Append(delimiter, delimiterLength);
    }
    out.Cut(delimiterLength);
    out.MoveInto(result);
}

void F_StringJoinExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2) {
        RValue_SetStringCopy(result, "");
        return;
    }
    if (RValue_GetKind(&args[1]) != VALUE_ARRAY) {
        ReportRuntimeError("string_build_ext :: argument 1 is not an array");
        return;
    }
    const char* delimiter = KZGS(args, 0);
    TextBuilder out;
    if (AppendElementTexts(&out, &args[1], ArrayRange(argc, args, 2, ArrayLength(&args[1])), delimiter) != 0)
        out.Cut(std::strlen(delimiter));
    out.MoveInto(result);
}

void F_StringSplit(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2) {
        if (argc == 1)
            StoreWholeValue(result, &args[0]);
        return;
    }
    const char* text = KZGS(args, 0);
    const char* delimiter = KZGS(args, 1);
    const SplitOptions options = ReadSplitOptions(argc, args);
    const size_t delimiterLength = std::strlen(delimiter);
    if ((options.maxGiven && options.maxSplits <= 0) || delimiterLength == 0) {
        StoreWholeValue(result, &args[0]);
        return;
    }
    const char* end = text + std::strlen(text);
    const char* cut = text;
    std::vector<Piece> pieces;
    double splits = 0;
    for (const char* p = text; static_cast<size_t>(end - p) >= delimiterLength && splits < options.maxSplits;) {
        if (std::memcmp(p, delimiter, delimiterLength) == 0) {
            AddPiece(&pieces, text, cut, p, options.removeEmpty);
            p += delimiterLength;
            cut = p;
            ++splits;
        } else {
            p = Text_NextChar(p);
        }
    }
    AddPiece(&pieces, text, cut, end, options.removeEmpty);
    StorePieces(result, text, pieces);
}

void F_StringSplitExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2 || RValue_GetKind(&args[1]) != VALUE_ARRAY) {
        ReportRuntimeError("string_split_ext :: argument 1 is not an array");
        return;
    }
    const char* text = KZGS(args, 0);
    const SplitOptions options = ReadSplitOptions(argc, args);
    if (options.maxGiven && options.maxSplits <= 0) {
        StoreWholeValue(result, &args[0]);
        return;
    }
    struct Delimiter {
        const char* text;
        size_t length;
    };
    std::vector<Delimiter> delimiters;
    size_t shortest = SIZE_MAX;
    for (int32_t i = 0; i < ArrayLength(&args[1]); ++i) {
        const char* delimiter = KZGS(args[1].arr->items, i);
        const size_t length = std::strlen(delimiter);
        if (length == 0)
            continue;
        delimiters.push_back(Delimiter{delimiter, length});
        shortest = std::min(shortest, length);
    }
    const char* end = text + std::strlen(text);
    const char* cut = text;
    std::vector<Piece> pieces;
    double splits = 0;
    for (const char* p = text; static_cast<size_t>(end - p) >= shortest && splits < options.maxSplits;) {
        const Delimiter* match = nullptr;
        for (const Delimiter& delimiter : delimiters) {
            if (static_cast<size_t>(end - p) >= delimiter.length &&
                std::memcmp(p, delimiter.text, delimiter.length) == 0) {
                match = &delimiter;
                break;
            }
        }
        if (match != nullptr) {
            AddPiece(&pieces, text, cut, p, options.removeEmpty);
            p += match->length;
            cut = p;
            ++splits;
        } else {
            p = Text_NextChar(p);
        }
    }
    AddPiece(&pieces, text, cut, end, options.removeEmpty);
    StorePieces(result, text, pieces);
}

void F_StringTrim(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Trim(result, argc, args, kTrimBoth, "string_trim :: function expects either 1 or 2 arguments",
         "string_trim :: argument1 should be an array of strings");
}

void F_StringTrimStart(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Trim(result, argc, args, kTrimStart, "string_trim_start:: function expects either 1 or 2 arguments",
         "string_trim_start :: argument1 should be an array of strings");
}

void F_StringTrimEnd(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Trim(result, argc, args, kTrimEnd, "string_trim_end :: function expects either 1 or 2 arguments",
         "string_trim_end :: argument1 should be an array of strings");
}

namespace {

void Replace(RValue* result, int32_t argc, RValue* args, bool all)
{
    const char* text = OptionalText(argc, args, 0);
    const char* find = OptionalText(argc, args, 1);
    const char* replacement = OptionalText(argc, args, 2);
    char* output = nullptr;
    String_ReplaceText(text, find, replacement, all, &output);
    AdoptText(result, output);
}

} // namespace

void F_StringReplace(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Replace(result, argc, args, false);
}

void F_StringReplaceAll(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Replace(result, argc, args, true);
}

void F_StringForeach(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (argc < 2) {
        ReportRuntimeError("string_foreach :: argument 1 is neither a method or a function");
        return;
    }
    const char* text = KZGS(args, 0);
    const RValue* method = Arg_GetMethod(args, 1, self, other);
    if (method == nullptr)
        return;
    int64_t n = 0;
    for (const char* p = text; *p != '\0'; p = Text_NextChar(p))
        ++n;
    // Positions count from 1; 0 and 1 both mean the first character.
    const int64_t position = WholeNumber(OptionalReal(argc, args, 2, 1.0));
    const int64_t offset = position > 0 ? position - 1 : position;
    const Range range =
        RangeFrom(RangeStart(offset, n), WholeNumber(OptionalReal(argc, args, 3, static_cast<double>(n))), n);
    if (range.count <= 0)
        return;
    const char* p = text;
    for (int64_t i = 0; i < range.start; ++i)
        p = Text_NextChar(p);
    for (int64_t k = 0, i = range.start; k < range.count; ++k, i += range.step) {
        // The place after the last character (a downward range from past the
        // end) has no character: it is skipped.
        if (i < n) {
            CallbackArguments call;
            const char* next = Text_NextChar(p);
            SetText(&call.values[0], p, static_cast<size_t>(next - p));
            RValue_InitReal(&call.values[1], static_cast<double>(i + 1));
            ReleasedValue answer;
            Method_CallValue(AsObject(self), AsObject(other), &answer.value, method, 2, call.values);
            if (range.step > 0) {
                p = next;
                continue;
            }
        }
        // Back to the previous character's lead byte.
        while (p > text) {
            --p;
            if (!Utf8_IsContinuation(static_cast<unsigned char>(*p)))
                break;
        }
    }
}

namespace {
constexpr BuiltinBinding kBindings[] = {
    {"string", F_String},
    {"string_format", F_StringFormat},
    {"string_replace", F_StringReplace},
    {"string_replace_all", F_StringReplaceAll},
    {"string_ext", F_StringExt},
    {"string_trim_start", F_StringTrimStart},
    {"string_trim_end", F_StringTrimEnd},
    {"string_trim", F_StringTrim},
    {"string_split", F_StringSplit},
    {"string_split_ext", F_StringSplitExt},
    {"string_join", F_StringJoin},
    {"string_join_ext", F_StringJoinExt},
    {"string_concat", F_StringConcat},
    {"string_concat_ext", F_StringConcatExt},
    {"string_foreach", F_StringForeach},
};
} // namespace

BuiltinBindings StringBuilding_Bindings() { return kBindings; }
