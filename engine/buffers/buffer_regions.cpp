// The region operations of IBuffer: digests, base64, zlib compression,
// copies between buffers, fills, and file loads and saves.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/buffers/digests.h"
#include "engine/io/whole_files.h"
#include "engine/platform/console.h"
#include "engine/platform/crc32.h"
#include "engine/platform/ibuffer.h"
#include "engine/runtime/base64.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"

namespace {

// A decompressed result never reaches 2 GiB (tests lower the bound).
int64_t g_LargestInflation = INT32_MAX;

struct Region {
    int32_t offset;
    int32_t size;
};

Region UsedRegion(const IBuffer& buffer, int32_t offset, int32_t size)
{
    if (buffer.m_usedSize <= 0)
        return {0, 0};
    offset = std::clamp(offset, 0, buffer.m_usedSize - 1);
    if (size < 0)
        size = buffer.m_usedSize;
    size = std::min(size, buffer.m_usedSize - offset);
    return {offset, std::max(size, 0)};
}

// Calls visit(bytes, length) for the pieces of the capacity region; false
// for a buffer of no bytes.
template <typename Visit>
bool VisitCapacityRegion(const IBuffer& buffer, int32_t offset, int32_t size, Visit visit)
{
    const int32_t total = buffer.m_size;
    if (total <= 0 || buffer.m_data == nullptr)
        return false;
    int64_t length = size < 0 ? total : size;
    if (buffer.m_type == BUFFER_WRAP) {
        int64_t at = ((static_cast<int64_t>(offset) % total) + total) % total;
        while (length > 0) {
            const int64_t piece = std::min<int64_t>(length, total - at);
            visit(buffer.m_data + at, static_cast<size_t>(piece));
            length -= piece;
            at = 0;
        }
        return true;
    }
    const int32_t start = std::clamp(offset, 0, total - 1);
    length = std::min<int64_t>(length, total - start);
    visit(buffer.m_data + start, static_cast<size_t>(length));
    return true;
}

void RegionSetString(RValue* out, const std::string& text) { RValue_SetStringCopy(out, text.c_str()); }

} // namespace

void IBuffer::Md5(RValue* out, int32_t offset, int32_t size)
{
    Md5Context context;
    Md5_Init(&context);
    if (!VisitCapacityRegion(*this, offset, size,
                             [&](const uint8_t* bytes, size_t length) { Md5_Update(&context, bytes, length); }))
        return;
    uint8_t digest[16];
    Md5_Final(&context, digest);
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    RegionSetString(out, text);
}

void IBuffer::Sha1(RValue* out, int32_t offset, int32_t size)
{
    Sha1Context context;
    Sha1_Init(&context);
    if (!VisitCapacityRegion(*this, offset, size,
                             [&](const uint8_t* bytes, size_t length) { Sha1_Update(&context, bytes, length); }))
        return;
    uint32_t words[5];
    Sha1_Final(&context, words);
    char text[41];
    for (int i = 0; i < 5; ++i)
        std::snprintf(text + 8 * i, 9, "%08x", words[i]);
    RegionSetString(out, text);
}

void IBuffer::Crc32(RValue* out, int32_t offset, int32_t size)
{
    CRC32_BuildTable();
    // The register is carried across the pieces: the complement of the
    // usual CRC-32 of the pieces' bytes taken together.
    std::vector<uint8_t> joined;
    if (!VisitCapacityRegion(*this, offset, size, [&](const uint8_t* bytes, size_t length) {
            joined.insert(joined.end(), bytes, bytes + length);
        }))
        return;
    const uint32_t crc = CRC32_Compute(joined.data(), joined.size());
    RValue_Release(out);
    RValue_InitReal(out, static_cast<double>(crc));
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t size)
{
    const Region region = UsedRegion(*this, offset, size);
    const int64_t encodedSize = 4 * ((static_cast<int64_t>(region.size) + 2) / 3) + 1;
    if (encodedSize > INT32_MAX)
        return;
    std::string text(static_cast<size_t>(encodedSize), '\0');
    if (region.size > 0)
        Base64_Encode(m_data + region.offset, region.size, text.data(), static_cast<int32_t>(encodedSize));
    RegionSetString(out, text.c_str());
}

bool IBuffer::Base64Decode(const char* text, int32_t destinationOffset, int32_t count)
{
    const int32_t length = Base64_DecodedLength(text);
    if (length <= 0)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(length) + 2);
    const int32_t decoded = Base64_Decode(text, static_cast<int32_t>(bytes.size()), bytes.data(), false);
    if (decoded <= 0)
        return false;
    Buffer_CopyMemoryIn(this, bytes.data(), decoded, 0, count, destinationOffset,
                        m_type == BUFFER_GROW || m_size == 0, m_type == BUFFER_WRAP, false);
    return true;
}

int32_t Buffer_CopyMemoryIn(IBuffer* buffer, const uint8_t* source, int32_t sourceLength, int32_t sourceOffset,
                            int32_t count, int32_t destinationOffset, bool growAllowed, bool destinationWraps,
                            bool sourceWraps)
{
    if (buffer == nullptr || source == nullptr || sourceLength <= 0)
        return -1;
    int64_t n = count < 0 ? sourceLength : count;
    int64_t from;
    if (sourceWraps) {
        from = ((static_cast<int64_t>(sourceOffset) % sourceLength) + sourceLength) % sourceLength;
    } else {
        from = std::clamp(sourceOffset, 0, sourceLength - 1);
        n = std::min<int64_t>(n, sourceLength - from);
    }
    int64_t to = std::max(destinationOffset, 0);
    if (growAllowed && buffer->m_type == BUFFER_GROW && to + n > buffer->m_size) {
        if (to + n > INT32_MAX)
            return -1;
        buffer->Resize(static_cast<int32_t>(to + n));
    }
    const int64_t size = buffer->m_size;
    if (size <= 0)
        return -1;
    if (destinationWraps) {
        to = to % size;
    } else {
        if (to >= size)
            return -1;
        n = std::min<int64_t>(n, size - to);
    }
    while (n > 0) {
        int64_t piece = std::min<int64_t>(n, size - to);
        piece = std::min<int64_t>(piece, sourceLength - from);
        std::memcpy(buffer->m_data + to, source + from, static_cast<size_t>(piece));
        buffer->m_usedSize =
            static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(buffer->m_usedSize, to + piece), size));
        n -= piece;
        to += piece;
        from += piece;
        if (to >= size)
            to = destinationWraps ? 0 : size;
        if (from >= sourceLength)
            from = 0;
    }
    return static_cast<int32_t>(to);
}

void IBuffer::CopyTo(int32_t sourceOffset, int32_t size, IBuffer* destination, int32_t destinationOffset)
{
    if (destination == nullptr || m_data == nullptr)
        return;
    const int32_t remaining = m_usedSize - std::min(sourceOffset, m_usedSize);
    if (std::min(size, remaining) == 0)
        return;
    Buffer_CopyMemoryIn(destination, m_data, m_size, sourceOffset, size, destinationOffset,
                        destination->m_type == BUFFER_GROW || destination->m_size == 0,
                        destination->m_type == BUFFER_WRAP, m_type == BUFFER_WRAP);
}

void IBuffer::Fill(int32_t offset, int32_t size, int32_t type, const RValue* value, int32_t stride, bool zeroGaps)
{
    if (m_size <= 0 || type < BUFFER_U8 || type > BUFFER_TEXT)
        return;
    // The value's bytes as a write would form them, taken from a scratch
    // buffer of its own.
    Buffer_Standard scratch;
    scratch.Init(0, BUFFER_GROW, 1);
    if (scratch.Write(type, value) != 0)
        return;
    std::vector<uint8_t> bytes(scratch.m_data, scratch.m_data + scratch.m_usedSize);
    int64_t length = size < 0 ? m_size : size;
    int64_t at;
    if (m_type == BUFFER_WRAP) {
        at = ((static_cast<int64_t>(offset) % m_size) + m_size) % m_size;
    } else {
        if (offset < 0 || offset >= m_size)
            return;
        at = offset;
        length = std::min<int64_t>(length, m_size - offset);
    }
    const int64_t a = m_alignment;
    int64_t valueLength = static_cast<int64_t>(bytes.size());
    if (stride > 0)
        valueLength = std::min<int64_t>(valueLength, stride);
    if (valueLength <= 0)
        return;
    auto put = [&](int64_t position, uint8_t byte) {
        const int64_t wrapped = m_type == BUFFER_WRAP ? position % m_size : position;
        m_data[wrapped] = byte;
        RefreshUsed(wrapped + 1);
    };
    // Walk the region: a value on each boundary (the alignment's multiples,
    // or every stride bytes from the offset), gaps between them; the walk
    // ends where a value no longer fits.
    int64_t done = 0;
    int64_t boundary = 0;
    bool onBoundary = stride > 0 || at % a == 0;
    while (done < length) {
        if (onBoundary) {
            if (done + valueLength > length)
                break;
            for (int64_t i = 0; i < valueLength; ++i)
                put(at + done + i, bytes[static_cast<size_t>(i)]);
            done += valueLength;
        }
        int64_t gapEnd;
        if (stride > 0) {
            boundary += stride;
            gapEnd = boundary;
        } else {
            gapEnd = ((at + done + a - 1) / a) * a - at;
        }
        gapEnd = std::min(gapEnd, length);
        if (zeroGaps)
            for (int64_t i = done; i < gapEnd; ++i)
                put(at + i, 0);
        done = std::max(done, gapEnd);
        onBoundary = true;
    }
}

bool IBuffer::SaveRegion(const char* fileName, int32_t offset, int32_t size)
{
    const Region region = UsedRegion(*this, offset, size);
    return LoadSave_WriteSaveFile(fileName, region.size > 0 ? m_data + region.offset : m_data, region.size);
}

bool IBuffer::LoadRegion(const char* fileName, int32_t sourceOffset, int32_t count, int32_t destinationOffset)
{
    if (fileName == nullptr || std::strncmp(fileName, "http://", 7) == 0 || std::strncmp(fileName, "https://", 8) == 0)
        return false;
    int32_t length = 0;
    char* file = LoadSave_SaveFileExists(fileName)     ? LoadSave_ReadSaveFile(fileName, &length)
                 : LoadSave_BundleFileExists(fileName) ? LoadSave_ReadBundleFile(fileName, &length)
                                                       : nullptr;
    if (file == nullptr)
        return false;
    if (length > 0) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file);
        const bool grow = m_type == BUFFER_GROW;
        Buffer_CopyMemoryIn(this, bytes, length, sourceOffset, count, destinationOffset, grow,
                            m_type == BUFFER_WRAP, m_type == BUFFER_WRAP);
    }
    LoadSave_Free(file);
    return true;
}

uint8_t* IBuffer::Compress(int32_t offset, int32_t size, int32_t* outLength)
{
    const Region region = UsedRegion(*this, offset, size);
    if (region.size <= 0)
        return nullptr;
    uLongf capacity = compressBound(static_cast<uLong>(region.size));
    uint8_t* block = static_cast<uint8_t*>(Mem_Alloc(capacity, __FILE__, __LINE__, false));
    if (block == nullptr)
        return nullptr;
    if (compress(block, &capacity, m_data + region.offset, static_cast<uLong>(region.size)) != Z_OK ||
        capacity > INT32_MAX) {
        Mem_Free(block);
        return nullptr;
    }
    if (outLength != nullptr)
        *outLength = static_cast<int32_t>(capacity);
    return block;
}

uint8_t* IBuffer::Decompress(int32_t* outLength)
{
    if (m_usedSize <= 0 || m_data == nullptr)
        return nullptr;
    z_stream stream{};
    const int start = inflateInit(&stream);
    if (start != Z_OK) {
        DebugConsole->Output("inflateInit failed with error:%d\n", start);
        return nullptr;
    }
    const int64_t step = std::max<int64_t>(2 * static_cast<int64_t>(m_usedSize), 8192);
    std::vector<uint8_t> out;
    stream.next_in = m_data;
    stream.avail_in = static_cast<uInt>(m_usedSize);
    int result = Z_OK;
    while (result == Z_OK) {
        const int64_t grown = std::min<int64_t>(static_cast<int64_t>(out.size()) + step, g_LargestInflation);
        if (grown <= static_cast<int64_t>(stream.total_out)) {
            result = Z_BUF_ERROR;  // the output would pass 2 GiB
            break;
        }
        out.resize(static_cast<size_t>(grown));
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_BUF_ERROR && stream.avail_out > 0)
            break;  // no progress: the input ended early
        if (result == Z_BUF_ERROR)
            result = Z_OK;
    }
    const int64_t total = static_cast<int64_t>(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        DebugConsole->Output("inflate failed with error:%d %s\n", result, stream.msg != nullptr ? stream.msg : "");
        return nullptr;
    }
    uint8_t* block = static_cast<uint8_t*>(Mem_Alloc(static_cast<size_t>(std::max<int64_t>(total, 1)), __FILE__, __LINE__, false));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, out.data(), static_cast<size_t>(total));
    if (outLength != nullptr)
        *outLength = static_cast<int32_t>(total);
    return block;
}

void Buffer_SetInflateLimit(int64_t bytes) { g_LargestInflation = bytes > 0 ? bytes : INT32_MAX; }

// No surface registry exists on this engine yet: surfaces cannot be read or
// replaced, and a negative offset is refused.
void IBuffer::GetSurface(int32_t) {}

void IBuffer::SetSurface(int32_t, int32_t offset)
{
    if (offset < 0)
        return;
}
