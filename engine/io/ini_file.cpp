#include "engine/io/ini_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/io/whole_files.h"

namespace {

bool IsIniWhite(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';'; }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// How a value is written so that reading it back gives the same bytes.
std::string QuotedValue(const std::string& value)
{
    if (value.find('"') == std::string::npos)
        return "\"" + value + "\"";
    if (value.find('\'') == std::string::npos)
        return "'" + value + "'";
    const bool bareSafe = !value.empty() && value.find_first_of(";#\r\n") == std::string::npos &&
                          !IsIniWhite(value.front()) && value.back() != ' ' && value.back() != '\t';
    return bareSafe ? value : "\"" + value + "\"";
}

} // namespace

struct IniFile::Parser {
    const std::string& text;
    size_t position = 0;
    int32_t line = 0;

    bool AtEnd() const { return position >= text.size(); }

    void SkipWhite()
    {
        while (!AtEnd() && IsIniWhite(text[position])) {
            const char c = text[position];
            if (c == '#' || c == ';') {
                while (!AtEnd() && !IsLineEnd(text[position]))
                    ++position;
                if (!AtEnd()) {
                    const bool pair = text[position] == '\r' && position + 1 < text.size() && text[position + 1] == '\n';
                    position += pair ? 2 : 1;
                }
                ++line;
                continue;
            }
            if (c == '\n')
                ++line;
            ++position;
        }
    }

    bool ReadSection(std::string* name)
    {
        SkipWhite();
        const size_t open = text.find('[', position);
        if (open == std::string::npos) {
            position = text.size();
            return false;
        }
        const size_t close = text.find(']', open + 1);
        if (close == std::string::npos) {
            position = text.size();
            return false;
        }
        *name = text.substr(open + 1, close - open - 1);
        position = close + 1;
        return true;
    }

    bool ReadKeyValue(std::string* key, std::string* value)
    {
        SkipWhite();
        if (AtEnd() || text[position] == '[')
            return false;
        const size_t equals = text.find('=', position);
        if (equals == std::string::npos) {
            position = text.size();
            return false;
        }
        size_t keyEnd = equals;
        while (keyEnd > position && IsIniWhite(text[keyEnd - 1]))
            --keyEnd;
        *key = text.substr(position, keyEnd - position);
        position = equals + 1;
        const int32_t keyLine = line;
        SkipWhite();
        if (line != keyLine)
            return false;
        if (!AtEnd() && (text[position] == '"' || text[position] == '\'')) {
            const char quote = text[position++];
            const size_t start = position;
            while (!AtEnd() && !IsLineEnd(text[position]) && text[position] != quote)
                ++position;
            *value = text.substr(start, position - start);
            if (!AtEnd() && text[position] == quote)
                while (!AtEnd() && !IsLineEnd(text[position]))
                    ++position;
            return true;
        }
        const size_t start = position;
        while (!AtEnd() && !IsLineEnd(text[position]) && text[position] != ';' && text[position] != '#')
            ++position;
        size_t end = position;
        while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
            --end;
        *value = text.substr(start, end - start);
        return true;
    }
};

void IniFile::ParseText(const std::string& text)
{
    Parser parser{text};
    if (text.size() >= 3 && static_cast<uint8_t>(text[0]) == 0xEF && static_cast<uint8_t>(text[1]) == 0xBB &&
        static_cast<uint8_t>(text[2]) == 0xBF)
        parser.position = 3;
    std::string name;
    IniSection* current = nullptr;
    IniSection dropped;  // the keys under a repeated header go here
    auto enter = [&](const std::string& sectionName) {
        const int32_t number = m_nextSectionNumber++;
        auto [found, added] = m_sections.try_emplace(sectionName);
        if (added) {
            found->second.number = number;
            current = &found->second;
        } else {
            dropped = IniSection{};
            current = &dropped;
        }
    };
    if (parser.ReadSection(&name))
        enter(name);
    std::string key, value;
    while (!parser.AtEnd()) {
        if (parser.ReadKeyValue(&key, &value)) {
            if (current == nullptr)
                continue;
            const int32_t number = current->nextKeyNumber++;
            current->keys.try_emplace(key, IniEntry{value, number});
        } else if (!parser.AtEnd() && text[parser.position] == '[') {
            if (parser.ReadSection(&name))
                enter(name);
        }
    }
}

std::unique_ptr<IniFile> IniFile::Open(const char* gamePath)
{
    auto ini = std::make_unique<IniFile>();
    ini->m_named = gamePath != nullptr;
    ini->m_name = gamePath != nullptr ? gamePath : "";
    int32_t size = 0;
    char* block = LoadSave_SaveFileExists(gamePath) ? LoadSave_ReadSaveFile(gamePath, &size)
                                                    : LoadSave_ReadBundleFile(gamePath, &size);
    if (block != nullptr)
        ini->ParseText(std::string(block, static_cast<size_t>(size)));
    LoadSave_Free(block);
    return ini;
}

std::unique_ptr<IniFile> IniFile::OpenEmpty() { return std::make_unique<IniFile>(); }

std::unique_ptr<IniFile> IniFile::Load(const std::string& path)
{
    int32_t size = 0;
    char* block = LoadSave_ReadWholeFile(path.c_str(), &size);
    if (block == nullptr)
        return nullptr;
    auto ini = std::make_unique<IniFile>();
    ini->ParseText(std::string(block, static_cast<size_t>(size)));
    LoadSave_Free(block);
    return ini;
}

std::unique_ptr<IniFile> IniFile::Parse(const std::string& text)
{
    auto ini = std::make_unique<IniFile>();
    ini->ParseText(text);
    return ini;
}

bool IniFile::LoadFromString(const char* text)
{
    if (text == nullptr)
        return false;
    ParseText(text);
    return true;
}

const IniSection* IniFile::FindSection(const char* section) const
{
    if (section == nullptr)
        return nullptr;
    const auto found = m_sections.find(section);
    return found == m_sections.end() ? nullptr : &found->second;
}

const IniEntry* IniFile::FindEntry(const char* section, const char* key) const
{
    const IniSection* found = FindSection(section);
    if (found == nullptr || key == nullptr)
        return nullptr;
    const auto entry = found->keys.find(key);
    return entry == found->keys.end() ? nullptr : &entry->second;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value)
{
    m_dirty = true;
    if (section != nullptr && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key != nullptr && value != nullptr && std::strcmp(key, "INI_FILE_FLUSH") == 0 &&
            std::strcmp(value, "NOW") == 0)
            Serialise();
        return true;
    }
    if (section == nullptr || key == nullptr)
        return false;
    auto [found, added] = m_sections.try_emplace(section);
    if (added)
        found->second.number = m_nextSectionNumber++;
    IniSection& target = found->second;
    auto [entry, created] = target.keys.try_emplace(key);
    if (created)
        entry->second.number = target.nextKeyNumber++;
    entry->second.value = value != nullptr ? value : "";
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    if (section == nullptr || key == nullptr)
        return false;
    const auto found = m_sections.find(section);
    if (found == m_sections.end() || found->second.keys.erase(key) == 0)
        return false;
    m_dirty = true;
    return true;
}

bool IniFile::DeleteSection(const char* section)
{
    if (section == nullptr || m_sections.erase(section) == 0)
        return false;
    m_dirty = true;
    return true;
}

std::string IniFile::Serialise()
{
    std::vector<std::pair<const std::string*, const IniSection*>> sections;
    for (const auto& [name, section] : m_sections)
        sections.emplace_back(&name, &section);
    std::sort(sections.begin(), sections.end(),
              [](const auto& a, const auto& b) { return a.second->number < b.second->number; });
    std::string text;
    for (const auto& [name, section] : sections) {
        text += '[';
        text += *name;
        text += "]\r\n";
        std::vector<std::pair<const std::string*, const IniEntry*>> entries;
        for (const auto& [key, entry] : section->keys)
            entries.emplace_back(&key, &entry);
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.second->number < b.second->number; });
        for (const auto& [key, entry] : entries) {
            text += *key;
            text += '=';
            text += QuotedValue(entry->value);
            text += "\r\n";
        }
    }
    if (m_dirty && m_named &&
        LoadSave_WriteSaveFile(m_name.c_str(), text.data(), static_cast<int32_t>(text.size())))
        m_dirty = false;
    return text;
}

const char* IniFile::GetValue(const std::string& section, const std::string& key) const
{
    const IniEntry* entry = FindEntry(section.c_str(), key.c_str());
    return entry != nullptr ? entry->value.c_str() : nullptr;
}

const char* IniFile::GetValueInAnySection(const std::string& key) const
{
    const IniEntry* best = nullptr;
    int32_t bestNumber = 0;
    for (const auto& [name, section] : m_sections) {
        const auto entry = section.keys.find(key);
        if (entry != section.keys.end() && (best == nullptr || section.number < bestNumber)) {
            best = &entry->second;
            bestNumber = section.number;
        }
    }
    return best != nullptr ? best->value.c_str() : nullptr;
}
