#include "engine/runtime/text_buffer.h"

#include <cstring>

#include "engine/runtime/memory_manager.h"

bool TextBuffer_Reserve(TextBuffer* buffer, int32_t n)
{
    const int64_t needed = static_cast<int64_t>(buffer->length) + n;
    if (buffer->data != nullptr && needed <= buffer->capacity)
        return true;
    int64_t capacity = (buffer->capacity != 0 ? buffer->capacity : n) * int64_t{3} / 2;
    if (capacity < needed)
        capacity = needed * 3 / 2;
    if (capacity > INT32_MAX)
        return false;
    auto* data = static_cast<char*>(KAVO_ALLOC(static_cast<size_t>(capacity), false));
    if (data == nullptr)
        return false;
    if (buffer->data != nullptr) {
        std::memcpy(data, buffer->data, static_cast<size_t>(buffer->length) + 1);
        Mem_Free(buffer->data);
    } else {
        data[0] = '\0';
        buffer->length = 0;
    }
    buffer->data = data;
    buffer->capacity = static_cast<int32_t>(capacity);
    return true;
}

void TextBuffer_AppendText(TextBuffer* buffer, const char* text)
{
    if (text == nullptr)
        text = "";
    const size_t n = std::strlen(text);
    if (n >= INT32_MAX || !TextBuffer_Reserve(buffer, static_cast<int32_t>(n + 1)))
        return;
    std::memcpy(buffer->data + buffer->length, text, n + 1);
    buffer->length += static_cast<int32_t>(n);
}

void TextBuffer_Free(TextBuffer* buffer)
{
    Mem_Free(buffer->data);
    buffer->data = nullptr;
    buffer->capacity = 0;
    buffer->length = 0;
}
