#include "engine/runtime/string_parse.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool ParseDecimal(const char* text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text;
}

bool HasPrefix(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The integer readers share their prefix rule; strtoll saturates at the
// 64-bit range, which the 32-bit reader narrows further.
bool ParsePrefixedInteger(const char* text, long long* out)
{
    *out = 0;
    if (text == nullptr)
        return false;
    int base = 10;
    const char* start = text;
    if (HasPrefix(text, "0b")) {
        base = 2;
        start = text + 2;
    } else if (HasPrefix(text, "0x")) {
        base = 16;
        start = text + 2;
    }
    char* end = nullptr;
    *out = std::strtoll(start, &end, base);
    return end != start;
}

} // namespace

bool String_ParseNumber(const char* text, double* out)
{
    *out = 0.0;
    if (text == nullptr)
        return false;
    if (HasPrefix(text, "0b")) {
        char* end = nullptr;
        const long long bits = std::strtoll(text + 2, &end, 2);
        *out = static_cast<double>(bits);
        return end != text + 2;
    }
    if (ParseDecimal(text, out))
        return true;
    if (HasPrefix(text, "ref "))
        return ParseDecimal(text + 4, out);
    return false;
}

bool String_ParseBool(const char* text, bool* out)
{
    *out = false;
    if (text == nullptr)
        return false;
    double number = 0.0;
    if (String_ParseNumber(text, &number)) {
        *out = number > 0.5;
        return true;
    }
    if (strcasecmp(text, "true") == 0) {
        *out = true;
        return true;
    }
    return strcasecmp(text, "false") == 0;
}

bool String_ParseInt32(const char* text, int32_t* out)
{
    long long value = 0;
    const bool read = ParsePrefixedInteger(text, &value);
    if (value > INT32_MAX)
        value = INT32_MAX;
    else if (value < INT32_MIN)
        value = INT32_MIN;
    *out = static_cast<int32_t>(value);
    return read;
}

bool String_ParseInt64(const char* text, int64_t* out)
{
    long long value = 0;
    const bool read = ParsePrefixedInteger(text, &value);
    *out = static_cast<int64_t>(value);
    return read;
}
