#include "engine/ds/csv_grid.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ds/ds_entries.h"
#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_tables.h"
#include "engine/io/save_paths.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"

void DsGrid_SetCellString(CDS_CellGrid* grid, int32_t column, int32_t row, const char* text)
{
    if (grid == nullptr || text == nullptr || grid->Cell(column, row) == nullptr)
        return;
    RValue value;
    value.flags = 0;
    RValue_InitStringCopy(&value, text);
    // SetCell is the container store: the old cell released, a copy kept.
    grid->SetCell(column, row, &value);
    RValue_Release(&value);
}

namespace {

bool ReadWholeFile(const std::string& path, std::string* text)
{
    // Only regular files: a folder of the same name opens but cannot be read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    text->clear();
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text->append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

bool ReadCsvFile(const char* name, std::string* text)
{
    char saved[4096];
    if (LoadSave_MapSavePath(name, saved, sizeof saved) && ReadWholeFile(saved, text))
        return true;
    char shipped[4096];
    return LoadSave_MapBundlePath(name, shipped, sizeof shipped) && ReadWholeFile(shipped, text);
}

// Splits text into its rows: each row is [begin, end) of text, line breaks
// outside quotes ending rows and blank lines dropped.
std::vector<std::string_view> SplitRows(std::string_view text)
{
    std::vector<std::string_view> rows;
    bool quoted = false;
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (!quoted)
                quoted = true;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                ++i;
            else
                quoted = false;
            continue;
        }
        if (quoted || (c != '\n' && c != '\r'))
            continue;
        if (i > begin)
            rows.push_back(text.substr(begin, i - begin));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        begin = i + 1;
    }
    if (begin < text.size())
        rows.push_back(text.substr(begin));
    return rows;
}

// The fields of one row, quotes removed and doubled quotes made single.
std::vector<std::string> SplitFields(std::string_view row)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (c == '"') {
            if (!quoted) {
                quoted = true;
            } else if (i + 1 < row.size() && row[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

int32_t CountColumns(std::string_view row)
{
    int32_t commas = 0;
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '"') {
            if (quoted && i + 1 < row.size() && row[i + 1] == '"')
                ++i;
            else
                quoted = !quoted;
        } else if (row[i] == ',' && !quoted) {
            ++commas;
        }
    }
    return commas + 1;
}

} // namespace

int32_t Csv_LoadToGrid(const char* fileName)
{
    if (fileName == nullptr)
        return -1;
    std::string text;
    if (!ReadCsvFile(fileName, &text))
        return -1;
    const std::vector<std::string_view> rows = SplitRows(text);
    const int32_t columns = rows.empty() ? 1 : CountColumns(rows.front());
    if (rows.size() > static_cast<size_t>(INT32_MAX))
        return -1;
    RValue handle;
    handle.i64 = 0;
    handle.flags = 0;
    handle.kind = VALUE_UNDEFINED;
    DsGrid_Create(&handle, columns, static_cast<int32_t>(rows.size()));
    const int32_t index = RefValue_Index(handle.i64);
    CDS_CellGrid* grid = DsGrid_HandleTable().Get(index);
    if (grid == nullptr)
        return -1;
    for (size_t j = 0; j < rows.size(); ++j) {
        const std::vector<std::string> fields = SplitFields(rows[j]);
        const size_t count = std::min(fields.size(), static_cast<size_t>(columns));
        for (size_t k = 0; k < count; ++k)
            DsGrid_SetCellString(grid, static_cast<int32_t>(k), static_cast<int32_t>(j), fields[k].c_str());
    }
    return index;
}
