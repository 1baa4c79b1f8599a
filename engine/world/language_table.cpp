#include "engine/world/language_table.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/datafile/data_block.h"

namespace {

constexpr const char* kLanguageChunk = "LANG";

using Text = std::optional<std::string>;

struct Language {
    Text first;
    Text second;
    std::vector<Text> texts;
};

struct LanguageTable {
    std::vector<Text> keys;
    std::vector<Language> languages;
    int32_t state = 0;
};

LanguageTable& LanguageTables()
{
    static LanguageTable table;
    return table;
}

const char* LanguageTextOf(const Text& text) { return text.has_value() ? text->c_str() : nullptr; }

// The text a reference word at `at` names; false (reported) for a word
// outside the chunk or a reference that is no text of the file.
bool ReadLanguageText(const DataBlock& block, size_t at, Text* out)
{
    uint32_t reference = 0;
    if (!block.Read(at, &reference)) {
        GameData_LoadError(kLanguageChunk, at, "a text reference outside the file");
        return false;
    }
    if (reference == 0) {
        out->reset();
        return true;
    }
    std::string text;
    if (!block.ReadString(reference, &text)) {
        GameData_LoadError(kLanguageChunk, at, "a text reference " + std::to_string(reference) + " that names no text");
        return false;
    }
    *out = std::move(text);
    return true;
}

} // namespace

bool LANG_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    Language_Reset();
    LanguageTable& table = LanguageTables();
    if (size < 12) {
        if (size == 0) {
            table.state = -1;
            return true;
        }
        GameData_LoadError(kLanguageChunk, payload, "a chunk of " + std::to_string(size) + " bytes, too short for its counts");
        return false;
    }
    int32_t languages = 0;
    int32_t entries = 0;
    if (!block.Read(payload + 4, &languages) || !block.Read(payload + 8, &entries)) {
        GameData_LoadError(kLanguageChunk, payload, "counts outside the file");
        return false;
    }
    if (languages <= 0 || entries <= 0) {
        table.state = -1;
        return true;
    }
    // Three words, the keys, then L records of E + 2 words.
    const uint64_t words = 3 + static_cast<uint64_t>(entries) +
                           static_cast<uint64_t>(languages) * (static_cast<uint64_t>(entries) + 2);
    if (words * 4 > size) {
        GameData_LoadError(kLanguageChunk, payload,
                           std::to_string(languages) + " languages of " + std::to_string(entries) +
                               " entries need " + std::to_string(words * 4) + " bytes, the chunk has " +
                               std::to_string(size));
        Language_Reset();
        return false;
    }
    LanguageTable loaded;
    loaded.keys.resize(static_cast<size_t>(entries));
    size_t at = payload + 12;
    for (Text& key : loaded.keys) {
        if (!ReadLanguageText(block, at, &key))
            return false;
        at += 4;
    }
    loaded.languages.resize(static_cast<size_t>(languages));
    for (Language& language : loaded.languages) {
        if (!ReadLanguageText(block, at, &language.first) || !ReadLanguageText(block, at + 4, &language.second))
            return false;
        at += 8;
        language.texts.resize(static_cast<size_t>(entries));
        for (Text& text : language.texts) {
            if (!ReadLanguageText(block, at, &text))
                return false;
            at += 4;
        }
    }
    loaded.state = 0;
    table = std::move(loaded);
    return true;
}

void Language_Reset() { LanguageTables() = LanguageTable(); }

int32_t Language_Count() { return static_cast<int32_t>(LanguageTables().languages.size()); }
int32_t Language_EntryCount() { return static_cast<int32_t>(LanguageTables().keys.size()); }
int32_t Language_State() { return LanguageTables().state; }

const char* Language_Key(int32_t entry)
{
    const LanguageTable& table = LanguageTables();
    return entry >= 0 && static_cast<size_t>(entry) < table.keys.size() ? LanguageTextOf(table.keys[entry]) : nullptr;
}

namespace {
const Language* LanguageAt(int32_t language)
{
    const LanguageTable& table = LanguageTables();
    return language >= 0 && static_cast<size_t>(language) < table.languages.size() ? &table.languages[language]
                                                                                     : nullptr;
}
} // namespace

const char* Language_FirstText(int32_t language)
{
    const Language* found = LanguageAt(language);
    return found != nullptr ? LanguageTextOf(found->first) : nullptr;
}

const char* Language_SecondText(int32_t language)
{
    const Language* found = LanguageAt(language);
    return found != nullptr ? LanguageTextOf(found->second) : nullptr;
}

const char* Language_Text(int32_t language, int32_t entry)
{
    const Language* found = LanguageAt(language);
    if (found == nullptr || entry < 0 || static_cast<size_t>(entry) >= found->texts.size())
        return nullptr;
    return LanguageTextOf(found->texts[entry]);
}
