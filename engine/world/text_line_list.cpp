#include "engine/world/text_line_list.h"

#include <cstring>

#include "engine/runtime/memory_manager.h"

void TextLineList::Clear()
{
    for (TextLine* line = m_first; line != nullptr;) {
        TextLine* const next = line->next;
        Mem_Free(line);
        line = next;
    }
    m_first = nullptr;
    m_count = 0;
    if (m_codePoints != nullptr) {
        Mem_Free(m_codePoints);
        m_codePoints = nullptr;
    }
}

const uint32_t* TextLineList::SetCodePoints(const uint32_t* codePoints, int32_t count)
{
    if (m_codePoints != nullptr) {
        Mem_Free(m_codePoints);
        m_codePoints = nullptr;
    }
    const size_t length = count > 0 ? static_cast<size_t>(count) : 0;
    auto* buffer = static_cast<uint32_t*>(KAVO_ALLOC((length + 1) * sizeof(uint32_t), false));
    if (buffer == nullptr)
        return nullptr;
    if (length > 0)
        std::memcpy(buffer, codePoints, length * sizeof(uint32_t));
    buffer[length] = 0;
    m_codePoints = buffer;
    return buffer;
}

bool TextLineList::Append(const uint32_t* start, int32_t length)
{
    auto* line = static_cast<TextLine*>(KAVO_ALLOC(sizeof(TextLine), false));
    if (line == nullptr)
        return false;
    line->next = nullptr;
    line->start = start;
    line->length = length;
    line->xOffset = line->yOffset = line->extraPerSpace = line->width = 0.0f;
    line->lastOfParagraph = false;
    line->wordCount = 0;
    if (m_first == nullptr)
        m_first = line;
    else
        m_last->next = line;
    m_last = line;
    ++m_count;
    return true;
}
