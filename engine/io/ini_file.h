// IniFile: an ini file read whole, parsed into sections of keys kept in the
// order they first appeared, changed in memory and written back whole.
// Reading looks in the save area, then the game's folder; writing goes to
// the save area (crash-safe). Names, keys and values are UTF-8 bytes
// compared exactly. The script ini built-ins keep one open; the runner reads
// "options.ini" beside the game file through it.
// Parsing never fails: everything before the first '[' is ignored; a key
// runs to the next '=' (across line ends), white before the '=' trimmed; a
// value must start on its key's line; a quoted value ('"' or apostrophe) ends
// at its quote or the line end, an unquoted one at a line end, ';' or '#'
// (trailing blanks trimmed); ';' and '#' start comments; the first of a
// repeated key or section wins.
// Invariant: Serialise writes "[name]" CR LF and key="value" CR LF lines in
// first-appearance order; a value holding '"' is written between
// apostrophes (or bare when it holds both quotes), so serialising what was
// parsed and parsing it again gives the same file. A failed write-back keeps
// the dirty flag set.
// May call: whole files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct IniEntry {
    std::string value;
    int32_t number = 0;
};

struct IniSection {
    int32_t number = 0;
    int32_t nextKeyNumber = 0;
    std::map<std::string, IniEntry> keys;
};

class IniFile {
public:
    // A named ini loaded from the game path (empty when there is no file).
    static std::unique_ptr<IniFile> Open(const char* gamePath);
    // No name and no sections; never written to disk.
    static std::unique_ptr<IniFile> OpenEmpty();
    // A nameless ini read from a real path (the runner's options.ini); null
    // when the file cannot be read.
    static std::unique_ptr<IniFile> Load(const std::string& path);
    // A nameless ini parsed from text.
    static std::unique_ptr<IniFile> Parse(const std::string& text);

    bool LoadFromString(const char* text);
    const IniSection* FindSection(const char* section) const;
    const IniEntry* FindEntry(const char* section, const char* key) const;
    // False for a missing section name or key; "SYSTEM_COMMAND" stores
    // nothing (its "INI_FILE_FLUSH" = "NOW" writes the file at once).
    bool WriteString(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The whole text; writes the file when it is named and dirty.
    std::string Serialise();
    bool IsDirty() const { return m_dirty; }
    const std::string& Name() const { return m_name; }

    // Null when the section or key is missing (exact names).
    const char* GetValue(const std::string& section, const std::string& key) const;
    // The key's value in whichever section holds it (sections in order of
    // appearance); null when none does.
    const char* GetValueInAnySection(const std::string& key) const;

private:
    struct Parser;
    void ParseText(const std::string& text);

    std::string m_name;
    bool m_named = false;
    bool m_dirty = false;
    int32_t m_nextSectionNumber = 0;
    std::map<std::string, IniSection> m_sections;
};
