#include "engine/runtime/value_text.h"

#include <cstdlib>
#include <cstring>

#include "engine/runtime/object_base.h"
#include "engine/runtime/string_record.h"
#include "engine/vm/runtime_error.h"

namespace {

const char* const kKindNames[] = {
    "number", "string", "array", "ptr", "vec3", "undefined", "struct", "int32",
    "vec4", "vec44", "int64", "accessor", "null", "bool", "iterator", "ref",
};

bool ParseDecimal(const char* text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text;
}

} // namespace

const char* RValue_KindName(const RValue* value)
{
    if (value == nullptr)
        return "unknown";
    const uint32_t kind = RValue_GetKind(value);
    if (kind == VALUE_OBJECT)
        return value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_METHOD ? "method" : "struct";
    if (kind < sizeof kKindNames / sizeof kKindNames[0])
        return kKindNames[kind];
    return "unknown";
}

bool String_ParseNumber(const char* text, double* out)
{
    *out = 0.0;
    if (text == nullptr)
        return false;
    if (text[0] == '0' && text[1] == 'b') {
        char* end = nullptr;
        const long long bits = std::strtoll(text + 2, &end, 2);
        *out = static_cast<double>(bits);
        return end != text + 2;
    }
    if (ParseDecimal(text, out))
        return true;
    if (std::strncmp(text, "ref ", 4) == 0)
        return ParseDecimal(text + 4, out);
    return false;
}

double RValue_ToReal(const RValue* value)
{
    if (value == nullptr)
        return 0.0;
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real;
    case VALUE_STRING: {
        if (value->str == nullptr || value->str->text == nullptr)
            return 0.0;
        double parsed = 0.0;
        if (!String_ParseNumber(value->str->text, &parsed))
            ReportRuntimeError("unable to convert string \"%s\" to number", value->str->text);
        return parsed;
    }
    case VALUE_INT32:
    case VALUE_REF:
        return static_cast<double>(value->i32);
    case VALUE_INT64:
        return static_cast<double>(value->i64);
    case VALUE_UNSET:
        ReportRuntimeError("REAL argument is unset");
        return 0.0;
    default:
        // Objects convert through their script-visible number conversion,
        // which the script-object semantics provide; until then they take the
        // incorrect-type path like the other kinds.
        ReportRuntimeError("REAL argument incorrect type %s", RValue_KindName(value));
        return 0.0;
    }
}
