// Loading CSV files into grids: quoting rules, line ends, ragged rows, blank
// files, and where the file is looked up (the save area before the game's
// own files).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/ds/csv_grid.h"
#include "engine/ds/ds_grid.h"
#include "engine/datafile/game_header.h"
#include "engine/runner/host.h"
#include "engine/platform/host_state.h"
#include "tests/engine/ds/ds_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

class CsvGridTest : public DsBuiltinTest {
protected:
    TempFolder home;
    std::string area;
    std::string game;
    std::string savedGameFile;

    void SetUp() override
    {
        DsBuiltinTest::SetUp();
        setenv("XDG_DATA_HOME", (home.Path() + "/data").c_str(), 1);
        savedGameFile = GameFilePath;
        game = home.Path() + "/game/";
        std::filesystem::create_directories(game);
        GameFilePath = game + "data.win";
        Host_ResetCachedPaths();
        GameHeader_Reset();
        Host_SetGameIdentity("CsvGame", false);
        area = Win32_GetSavePrePend();
        std::filesystem::create_directories(area);
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        GameFilePath = savedGameFile;
        Host_ResetCachedPaths();
        GameHeader_Reset();
        DsBuiltinTest::TearDown();
    }
    void Write(const std::string& path, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    // Rows joined by '|', cells by ','.
    static std::string Dump(int32_t index)
    {
        const CDS_CellGrid* grid = DsGrid_HandleTable().Get(index);
        if (grid == nullptr)
            return "no grid";
        std::string text = std::to_string(grid->Width()) + "x" + std::to_string(grid->Height()) + ":";
        for (int32_t y = 0; y < grid->Height(); ++y) {
            if (y > 0)
                text += "|";
            for (int32_t x = 0; x < grid->Width(); ++x)
                text += (x > 0 ? "," : "") + Show(grid->Cell(x, y));
        }
        return text;
    }
    std::string Load(const std::string& text)
    {
        Write(area + "t.csv", text);
        return Dump(Csv_LoadToGrid("t.csv"));
    }
};

TEST_F(CsvGridTest, QuotesLineEndsAndRaggedRows)
{
    struct Case {
        const char* text;
        const char* grid;
    };
    const Case cases[] = {
        // The first row fixes 3 columns: later extra fields are dropped,
        // missing ones stay the real 0.
        {"a,b,c\r\n1,2,3,4,5\r\nx\r\n", "3x3:'a','b','c'|'1','2','3'|'x',0,0"},
        {"\"a,b\",\"say \"\"hi\"\"\"\n", "2x1:'a,b','say \"hi\"'"},
        // A quoted part may span lines and start mid-field; spaces stay.
        {"\"two\r\nlines\", z \nq\"u,o\"te,2", "2x2:'two\r\nlines',' z '|'qu,ote','2'"},
        // \r alone ends a line; blank lines are no rows.
        {"1\r\r\n\n2\r3", "1x3:'1'|'2'|'3'"},
        {"\"\"\"\"", "1x1:'\"'"},
        {",", "2x1:'',''"},
        {"", "1x0:"},
        {"\n\r\n\r\r\n\n", "1x0:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.text), c.grid) << c.text;
    EXPECT_EQ(LastError(), "");
}

TEST_F(CsvGridTest, LooksInTheSaveAreaFirstThenTheGameFiles)
{
    Write(game + "data/only.csv", "game");
    Write(game + "both.csv", "game");
    Write(area + "both.csv", "save");
    EXPECT_EQ(Dump(Csv_LoadToGrid("data/only.csv")), "1x1:'game'");
    EXPECT_EQ(Dump(Csv_LoadToGrid("data\\only.csv")), "1x1:'game'");
    EXPECT_EQ(Dump(Csv_LoadToGrid("both.csv")), "1x1:'save'");

    Write(home.Path() + "/secret.csv", "no");
    for (const char* name : {"missing.csv", "../secret.csv", "data/../../secret.csv", "", "data"})
        EXPECT_EQ(Csv_LoadToGrid(name), -1) << name;
    EXPECT_EQ(Csv_LoadToGrid(nullptr), -1);
}

TEST_F(CsvGridTest, SetCellStringIgnoresCellsOutsideTheGrid)
{
    CDS_CellGrid grid(2, 1);
    DsGrid_SetCellString(&grid, 1, 0, "x");
    DsGrid_SetCellString(&grid, 2, 0, "y");
    DsGrid_SetCellString(&grid, 0, -1, "y");
    DsGrid_SetCellString(&grid, 0, 0, nullptr);
    EXPECT_EQ(Show(grid.Cell(0, 0)), "0");
    EXPECT_EQ(Show(grid.Cell(1, 0)), "'x'");
}

} // namespace
