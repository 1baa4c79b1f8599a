#include "engine/io/ini_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {
std::string Trim(const std::string& text)
{
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    size_t last = text.size();
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace

std::unique_ptr<IniFile> IniFile::Load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str());
}

std::unique_ptr<IniFile> IniFile::Parse(const std::string& text)
{
    auto ini = std::make_unique<IniFile>();
    std::string section;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            section = Lower(Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        ini->m_sections[section][Lower(Trim(line.substr(0, equals)))] = value;
    }
    return ini;
}

const char* IniFile::GetValue(const std::string& section, const std::string& key) const
{
    const auto found = m_sections.find(Lower(section));
    if (found == m_sections.end())
        return nullptr;
    const auto value = found->second.find(Lower(key));
    return value == found->second.end() ? nullptr : value->second.c_str();
}

const char* IniFile::GetValueInAnySection(const std::string& key) const
{
    const std::string lowered = Lower(key);
    for (const auto& [name, values] : m_sections) {
        const auto value = values.find(lowered);
        if (value != values.end())
            return value->second.c_str();
    }
    return nullptr;
}
