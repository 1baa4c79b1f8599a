// The data file's string table (STRG). Every text is stored once as
// {u32 byte length, the bytes, a zero byte}, 4-byte aligned; records refer to
// it by the absolute offset of its first character, while the STRG chunk's
// own offset table points at the length word. Texts given explicitly keep
// their order at the front (their index is their position); texts referenced
// by records are shared with an equal text already in the table.
// Invariant: a stored text never holds a zero byte.
#pragma once

#include "tools/datafile/byte_builder.h"

#include <string>
#include <unordered_map>
#include <vector>

class StringTable {
public:
    explicit StringTable(ByteBuilder& out) : m_out(out) {}

    // Appends the text as a new entry (even when an equal one exists).
    void Add(const std::string& text, const std::string& path);
    // The label of the text's first character, adding the text when new.
    ByteBuilder::Label Ref(const std::string& text, const std::string& path);
    // As Ref, but an empty text is no string (offset 0).
    ByteBuilder::Label RefOrNone(const std::string& text, const std::string& path);

    size_t Count() const { return m_entries.size(); }
    // Writes the STRG payload at the builder's end; no text may be added after.
    void WriteChunk();

private:
    struct Entry {
        std::string text;
        ByteBuilder::Label entry; // the length word
        ByteBuilder::Label first; // the first character
    };
    size_t Append(const std::string& text, const std::string& path);

    ByteBuilder& m_out;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_first; // text -> first entry with it
    bool m_written = false;
};
