// The save-area and game-folder mappings: the table of names against both
// mappings with the sandbox on and off, grants, the folder-prefix rule, game
// names that would leave the data folder, the temporary and cache folders
// and the directory helpers.
#include "tests/engine/io/save_area_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

constexpr const char* kRefusal = "Error! not allowing file operation with filename";

TEST_F(SaveAreaTest, MapsTheTableOfNames)
{
    const std::string outside = home.Path() + "/elsewhere/f.txt";
    struct Case {
        std::string name;
        std::string save;    // sandbox on
        std::string bundle;  // sandbox on
        bool refusalLine;
    };
    const Case cases[] = {
        {"a.txt", area + "a.txt", game + "a.txt", false},
        {"sub\\b.txt", area + "sub/b.txt", game + "sub/b.txt", false},
        {game + "c.txt", area + "c.txt", game + "c.txt", false},
        {"a/../b", area + "b", game + "b", false},
        {"./x/./y", area + "x/y", game + "x/y", false},
        {outside, "", "", true},
        {"../../etc/passwd", "", "", true},
        {"/etc/passwd", "", "", true},
        {area + "kept.sav", area + "kept.sav", "", false},
        // A sibling folder whose name begins with the game folder's is not in it.
        {home.Path() + "/game2/f", "", "", true},
    };
    for (const Case& c : cases) {
        g_SaveAreaLines.clear();
        EXPECT_EQ(MapSave(c.name), c.save) << c.name;
        EXPECT_EQ(g_SaveAreaLines.find(kRefusal) != std::string::npos, c.refusalLine) << c.name << g_SaveAreaLines;
        EXPECT_EQ(MapBundle(c.name), c.bundle) << c.name;
    }
}

TEST_F(SaveAreaTest, SandboxOffMapsEveryPathToItsFullPath)
{
    LoadSave_SetSandboxOff(true);
    const std::string outside = home.Path() + "/elsewhere/f.txt";
    EXPECT_EQ(MapSave(outside), outside);
    EXPECT_EQ(MapSave(game + "c.txt"), game + "c.txt");
    EXPECT_EQ(MapSave("a.txt"), area + "a.txt");
    EXPECT_EQ(MapBundle(outside), outside);
    EXPECT_EQ(g_SaveAreaLines, "");
}

TEST_F(SaveAreaTest, SaveDialogGrantsRedirectAndPassPathsInAnyCase)
{
    PathGrant_Add(kGrantWrite, (game + "Chosen.txt").c_str(), false);
    EXPECT_EQ(MapSave(game + "Chosen.txt"), area + "Chosen.txt");
    EXPECT_NE(g_SaveAreaLines.find("Warning! Save location - redirected to: '" + area + "Chosen.txt'"),
              std::string::npos);
    const std::string outside = home.Path() + "/docs/Report.TXT";
    PathGrant_Add(kGrantWrite, outside.c_str(), false);
    EXPECT_EQ(MapSave(home.Path() + "/docs/report.txt"), home.Path() + "/docs/report.txt");
    EXPECT_EQ(MapSave(home.Path() + "/docs/other.txt"), "");
    // Read grants are the open dialog's: they open shipped-file reads only.
    PathGrant_Add(kGrantRead, outside.c_str(), false);
    EXPECT_EQ(MapBundle(outside), outside);
}

TEST_F(SaveAreaTest, PrefixGrantsMatchOnlyAtASeparator)
{
    PathGrant_Add(kGrantWrite, (home.Path() + "/shared").c_str(), true);
    EXPECT_EQ(MapSave(home.Path() + "/shared/f"), home.Path() + "/shared/f");
    EXPECT_EQ(MapSave(home.Path() + "/shared2/f"), "");
    EXPECT_TRUE(PathGrant_CoveredByPrefix(kGrantWrite, (home.Path() + "/shared").c_str()));
    EXPECT_FALSE(PathGrant_CoveredByPrefix(kGrantWrite, (home.Path() + "/sharedX").c_str()));
}

TEST_F(SaveAreaTest, AreaUnderTheCurrentDirectoryIsNotMappedTwice)
{
    // A run from the home folder: the save area lies under the current directory.
    ScopedWorkingFolder fromHome(home.Path());
    EXPECT_EQ(MapSave(area + "slot1.sav"), area + "slot1.sav");
    EXPECT_EQ(MapSave(home.Path() + "/notes.txt"), area + "notes.txt");
}

TEST_F(SaveAreaTest, NamesThatLeaveTheDataFolderNameNoSaveArea)
{
    for (const char* name : {"", "../../escaped", "a/b", "a\\b", "..", "tab\there"}) {
        SetUpArea(name);
        EXPECT_EQ(SaveArea_Directory(), "") << name;
        EXPECT_EQ(MapSave("file.txt"), "") << name;
        EXPECT_EQ(MapSave(game + "file.txt"), "") << name;
        const bool reported = g_SaveAreaLines.find("names no save area") != std::string::npos;
        EXPECT_EQ(reported, std::string(name) != "") << name;
    }
}

TEST_F(SaveAreaTest, OverlongAndMissingNamesGiveEmptyResults)
{
    char small[8];
    EXPECT_FALSE(LoadSave_MapSavePath("long_name.png", small, sizeof small));
    EXPECT_STREQ(small, "");
    char out[64];
    EXPECT_FALSE(LoadSave_MapSavePath(nullptr, out, sizeof out));
    EXPECT_FALSE(LoadSave_MapBundlePath("", out, sizeof out));
}

int64_t FixedSecond() { return 1700000000; }

TEST_F(SaveAreaTest, TemporaryFoldersAreNumberedAndGranted)
{
    TempDirectory_SetClock(&FixedSecond);
    TempDirectory_Create();
    ASSERT_NE(TempDirectory_Get(), nullptr);
    const std::string first = TempDirectory_Get();
    EXPECT_EQ(first, home.Path() + "/tmp/KavoGame.1700000000/");
    struct stat info {};
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(MapSave(first + "t.bin"), first + "t.bin");
    EXPECT_EQ(MapBundle(first + "t.bin"), first + "t.bin");
    // A second run in the same second takes the next number.
    SaveFolders_Reset();
    TempDirectory_Create();
    EXPECT_EQ(std::string(TempDirectory_Get()), home.Path() + "/tmp/KavoGame.1700000001/");
    std::ofstream(std::string(TempDirectory_Get()) + "inside.txt") << "x";
    TempDirectory_Delete();
    EXPECT_FALSE(PathExists(home.Path() + "/tmp/KavoGame.1700000001"));
    EXPECT_TRUE(PathExists(first));
    TempDirectory_SetClock(nullptr);
}

TEST_F(SaveAreaTest, CacheFolderLivesUnderTheUsersCache)
{
    const char* cache = CacheDirectory_Get();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(std::string(cache), home.Path() + "/cache/KavoGame/");
    EXPECT_TRUE(Directory_Exists(cache));
    EXPECT_EQ(MapSave(std::string(cache) + "c.dat"), std::string(cache) + "c.dat");
    SetUpArea("");
    EXPECT_EQ(CacheDirectory_Get(), nullptr);
}

TEST_F(SaveAreaTest, DirectoryDeleteUnlinksSymbolicLinksWithoutFollowing)
{
    const std::string victim = home.Path() + "/victim";
    std::filesystem::create_directories(victim);
    std::ofstream(victim + "/keep.txt") << "keep";
    const std::string tree = area + "tree";
    ASSERT_TRUE(Directory_CreatePath((tree + "/deep/er").c_str()));
    std::ofstream(tree + "/deep/er/f.txt") << "x";
    chmod((tree + "/deep/er/f.txt").c_str(), 0444);
    ASSERT_EQ(symlink(victim.c_str(), (tree + "/link").c_str()), 0);
    EXPECT_TRUE(Directory_Delete(tree.c_str()));
    EXPECT_FALSE(PathExists(tree));
    EXPECT_TRUE(PathExists(victim + "/keep.txt"));
}

TEST(FileNames, PiecesOfANameAreFoundFromTheEnd)
{
    EXPECT_EQ(Filename_Ext("dir.d/file"), ".d/file");
    EXPECT_EQ(Filename_Ext("file"), "");
    EXPECT_EQ(Filename_Ext("a/b.tar.gz"), ".gz");
    EXPECT_EQ(Filename_Name("a\\b/c.txt"), "c.txt");
    EXPECT_EQ(Filename_Name("plain"), "plain");
    EXPECT_EQ(Filename_Drive("C:\\x"), "C:");
    EXPECT_EQ(Filename_Drive("/x"), "");
    EXPECT_EQ(Path_Full("../../x", "/a"), "/x");
    EXPECT_EQ(Path_Full("x/", "/a/b/"), "/a/b/x");
}

} // namespace
