#include "engine/runtime/base64.h"

#include <cstring>

#include "engine/runtime/runtime_error.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The alphabet position of c, or -1 for "=" and anything outside it.
int32_t Sextet(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

int64_t EncodedLength(int32_t length) { return (static_cast<int64_t>(length) + 2) / 3 * 4; }

} // namespace

bool Base64_Encode(const void* bytes, int32_t length, char* output, int32_t outputSize)
{
    if (length < 0)
        length = 0;
    const int64_t encoded = EncodedLength(length);
    if (output == nullptr || outputSize < encoded + 1) {
        ReportRuntimeError("base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, "
                           "buffer size %d\n",
                           static_cast<int32_t>(encoded), outputSize);
        if (output != nullptr && outputSize > 0)
            output[0] = '\0';
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(bytes);
    char* out = output;
    int32_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        *out++ = kAlphabet[(group >> 18) & 63];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    const int32_t rest = length - i;
    if (rest > 0) {
        const uint32_t group = (uint32_t{in[i]} << 16) | (rest == 2 ? uint32_t{in[i + 1]} << 8 : 0u);
        *out++ = kAlphabet[(group >> 18) & 63];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
    return true;
}

int32_t Base64_Decode(const char* text, int32_t outputSize, void* output, bool closing)
{
    if (text == nullptr || output == nullptr || outputSize <= 0)
        return 0;
    auto* out = static_cast<unsigned char*>(output);
    int32_t written = 0;
    int32_t group[4];
    int32_t count = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const int32_t s = Sextet(*p);
        if (s < 0)
            break;
        group[count++] = s;
        if (count < 4)
            continue;
        const unsigned char decoded[3] = {
            static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4)),
            static_cast<unsigned char>((group[1] << 4) | (group[2] >> 2)),
            static_cast<unsigned char>((group[2] << 6) | group[3]),
        };
        for (unsigned char byte : decoded)
            if (written < outputSize)
                out[written++] = byte;
        count = 0;
    }
    // A closing zero byte needs its own place, so the partial group may use
    // one byte less of the buffer.
    const int32_t limit = closing ? outputSize - 1 : outputSize;
    if (count >= 2) {
        const unsigned char decoded[2] = {
            static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4)),
            static_cast<unsigned char>((group[1] << 4) | (count == 3 ? group[2] >> 2 : 0)),
        };
        for (int32_t k = 0; k < count - 1; ++k)
            if (written < limit)
                out[written++] = decoded[k];
    }
    if (closing && written < outputSize)
        out[written] = 0;
    return written;
}

int32_t Base64_DecodedLength(const char* text)
{
    if (text == nullptr)
        return 0;
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    if (length == 0)
        return 0;
    const int64_t rounded = (length + 3) / 4 * 4;
    int64_t bytes = (rounded - 4) / 4 * 3;
    for (int64_t at = rounded - 3; at < length && Sextet(static_cast<unsigned char>(text[at])) >= 0; ++at)
        ++bytes;
    return static_cast<int32_t>(bytes);
}
