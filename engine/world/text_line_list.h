// The line list a text is laid out into before it is drawn: the text's
// code points in one buffer ending in 0, and one node per line pointing into
// it. The text-drawing code fills it and clears it before each new layout
// and when it is done. Nodes and the buffer are engine memory blocks owned
// by the list.
// Invariant: after Clear the list has no nodes, no buffer and count 0.
// May call: the memory manager.
#pragma once

#include <cstdint>

struct TextLine {
    TextLine* next;
    const uint32_t* start;  // into the list's code-point buffer
    int32_t length;
    // Filled by the paragraph layout (0 after a plain split).
    float xOffset;
    float yOffset;
    float extraPerSpace;  // justified lines
    float width;
    bool lastOfParagraph;
    int32_t wordCount;
};

class TextLineList {
public:
    TextLineList() = default;
    ~TextLineList() { Clear(); }
    TextLineList(const TextLineList&) = delete;
    TextLineList& operator=(const TextLineList&) = delete;

    // Frees every node from the first on and the code-point buffer; the
    // last-node pointer is left as it was (appending sets it again).
    void Clear();
    // Takes a copy of count code points (a 0 is added) as the buffer, freeing
    // any earlier one; the buffer, or null when memory is short.
    const uint32_t* SetCodePoints(const uint32_t* codePoints, int32_t count);
    // Appends a line of length code points from start; false when memory is
    // short.
    bool Append(const uint32_t* start, int32_t length);

    TextLine* m_first = nullptr;
    TextLine* m_last = nullptr;
    int32_t m_count = 0;
    uint32_t* m_codePoints = nullptr;
};
