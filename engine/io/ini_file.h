// IniFile: an ini file read whole into sections of key/value pairs.
// Least form for the runner's "options.ini": "[section]" lines, "key=value"
// lines (blanks around both trimmed, a value in double quotes unquoted),
// comment lines starting with ';' or '#'. The script-facing ini built-ins
// (writing, the save area, their exact parsing rules) come with the files
// subsystem.
// May call: the C++ standard library.
#pragma once

#include <map>
#include <memory>
#include <string>

class IniFile {
public:
    // Null when the file cannot be read.
    static std::unique_ptr<IniFile> Load(const std::string& path);
    static std::unique_ptr<IniFile> Parse(const std::string& text);
    // Null when the section or key is missing. Section and key names are
    // matched without regard to case.
    const char* GetValue(const std::string& section, const std::string& key) const;
    // The key's value in whichever section holds it (for keys that any
    // section may give); null when none does.
    const char* GetValueInAnySection(const std::string& key) const;

private:
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};
