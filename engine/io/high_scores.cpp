#include "engine/io/high_scores.h"

#include <cstring>

#include "engine/io/whole_files.h"
#include "engine/platform/console.h"

namespace {

constexpr int32_t kPlaces = 10;
constexpr int32_t kLongestName = 256;
constexpr const char* kFileName = "hiscore.dat";
constexpr const char* kNobody = "<nobody>";

struct HighScoreEntry {
    bool hasName = false;
    std::string name;
    int32_t score = 0;
};

struct HighScoreTable {
    HighScoreEntry entries[kPlaces];
    bool dirty = false;
};

HighScoreTable g_Scores;

void PutInt(std::vector<uint8_t>* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool GetInt(const uint8_t* data, int32_t size, int32_t* at, int32_t* value)
{
    if (*at < 0 || size - *at < 4)
        return false;
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(data[*at + i]) << (8 * i);
    *at += 4;
    *value = static_cast<int32_t>(word);
    return true;
}

} // namespace

void HighScore_Clear()
{
    for (HighScoreEntry& entry : g_Scores.entries)
        entry = HighScoreEntry{true, kNobody, 0};
}

void HighScore_Add(const char* name, int32_t score)
{
    int32_t place = 0;
    while (place < kPlaces && g_Scores.entries[place].score >= score)
        ++place;
    if (place == kPlaces)
        return;
    for (int32_t i = kPlaces - 1; i > place; --i)
        g_Scores.entries[i] = std::move(g_Scores.entries[i - 1]);
    g_Scores.entries[place] = HighScoreEntry{name != nullptr, name != nullptr ? name : "", score};
    g_Scores.dirty = true;
}

const char* HighScore_GetName(int32_t place)
{
    if (place < 1 || place > kPlaces || !g_Scores.entries[place - 1].hasName)
        return nullptr;
    return g_Scores.entries[place - 1].name.c_str();
}

int32_t HighScore_GetValue(int32_t place)
{
    return place < 1 || place > kPlaces ? 0 : g_Scores.entries[place - 1].score;
}

bool HighScore_IsDirty() { return g_Scores.dirty; }

std::vector<uint8_t> HighScore_Serialise()
{
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C'};
    PutInt(&out, 0);
    for (const HighScoreEntry& entry : g_Scores.entries) {
        const uint32_t length = entry.hasName ? static_cast<uint32_t>(entry.name.size()) : 0;
        PutInt(&out, length);
        out.insert(out.end(), entry.name.begin(), entry.name.begin() + length);
        out.resize(out.size() + ((4 - length % 4) % 4), 0xF0);
        PutInt(&out, static_cast<uint32_t>(entry.score));
    }
    const uint32_t total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(total >> (8 * i));
    return out;
}

void HighScore_ReadImage(const uint8_t* data, int32_t size)
{
    g_Scores.dirty = false;
    int32_t at = 4;
    int32_t length = 0;
    if (data == nullptr || size < 8 || std::memcmp(data, "HISC", 4) != 0 || !GetInt(data, size, &at, &length) ||
        length < 0 || size < length)
        return;
    for (HighScoreEntry& entry : g_Scores.entries) {
        int32_t nameLength = 0;
        if (!GetInt(data, size, &at, &nameLength) || nameLength > kLongestName || nameLength < 0)
            return;
        const int32_t padded = (nameLength + 3) & ~3;
        if (size - at < padded)
            return;
        entry.hasName = nameLength != 0;
        entry.name.assign(reinterpret_cast<const char*>(data + at), static_cast<size_t>(nameLength));
        at += padded;
        int32_t score = 0;
        if (!GetInt(data, size, &at, &score))
            return;
        entry.score = score;
    }
}

void HighScore_Load()
{
    int32_t size = 0;
    char* block = LoadSave_ReadSaveFile(kFileName, &size);
    if (block != nullptr)
        HighScore_ReadImage(reinterpret_cast<const uint8_t*>(block), size);
    LoadSave_Free(block);
    g_Scores.dirty = false;
}

void HighScore_Save()
{
    if (!g_Scores.dirty)
        return;
    g_Scores.dirty = false;
    const std::vector<uint8_t> image = HighScore_Serialise();
    if (!LoadSave_WriteSaveFile(kFileName, image.data(), static_cast<int32_t>(image.size())))
        DebugConsole->Output("Unable to save the high-score table\n");
}
