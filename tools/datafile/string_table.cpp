#include "tools/datafile/string_table.h"

#include "tools/datafile/data_file_writer.h"

#include <cstdint>
#include <stdexcept>

size_t StringTable::Append(const std::string& text, const std::string& path)
{
    if (m_written)
        throw std::logic_error("text added after the string table was written");
    if (text.find('\0') != std::string::npos)
        throw DataFileError(path, "a text may not hold a zero byte");
    if (text.size() > UINT32_MAX)
        throw DataFileError(path, "text too long");
    m_entries.push_back({text, m_out.NewLabel(), m_out.NewLabel()});
    m_first.emplace(text, m_entries.size() - 1);
    return m_entries.size() - 1;
}

void StringTable::Add(const std::string& text, const std::string& path)
{
    Append(text, path);
}

ByteBuilder::Label StringTable::Ref(const std::string& text, const std::string& path)
{
    const auto found = m_first.find(text);
    const size_t index = found != m_first.end() ? found->second : Append(text, path);
    return m_entries[index].first;
}

ByteBuilder::Label StringTable::RefOrNone(const std::string& text, const std::string& path)
{
    return text.empty() ? ByteBuilder::kNoLabel : Ref(text, path);
}

void StringTable::WriteChunk()
{
    m_written = true;
    m_out.PutU32(static_cast<uint32_t>(m_entries.size()));
    for (const Entry& entry : m_entries)
        m_out.PutOffset(entry.entry);
    for (const Entry& entry : m_entries) {
        m_out.Align(4);
        m_out.Bind(entry.entry);
        m_out.PutU32(static_cast<uint32_t>(entry.text.size()));
        m_out.Bind(entry.first);
        m_out.PutText(entry.text);
        m_out.PutU8(0);
    }
}
