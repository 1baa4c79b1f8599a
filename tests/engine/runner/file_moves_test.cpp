#include "engine/runner/file_moves.h"
#include "tests/support/temp_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

TEST(SpelledPath, NamesAndWhatTheySpell)
{
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"maps@notes", "maps/notes"},
        {"maps@level1@notes", "maps/level1/notes"},
        {"plain.txt", ""},
        {"@notes", ""},         // empty folder name
        {"maps@", ""},          // no file name
        {"maps@@notes", ""},    // empty folder in the middle
        {"..@escape", ""},      // leaves the working folder
        {"a@..@..@b", ""},
        {"a@..b@c", "a/..b/c"}, // ".." only as a whole part
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runner_SpelledPath(c.name), c.path) << c.name;
}

TEST(SpelledFiles, MovedIntoTheirFoldersInsideTheWorkingFolder)
{
    TempFolder folder;
    folder.Write("maps@level1@notes", "notes");
    folder.Write("maps@other", "other");
    folder.Write("stays.txt", "stays");
    folder.Write(".hidden@file", "hidden");
    folder.Write("readonly@file", "readonly");
    chmod(folder.File("readonly@file").c_str(), 0444);
    folder.Write("@leading", "x");
    folder.Write("..@up", "x");
    folder.Write("taken@name", "new");
    mkdir(folder.File("taken").c_str(), 0755);
    folder.Write("taken/name", "old");
    mkdir(folder.File("dir@ectory").c_str(), 0755);

    ScopedWorkingFolder inside(folder.Path());
    EXPECT_EQ(Runner_MoveSpelledFiles(), 2);

    EXPECT_EQ(ReadWholeFile(folder.File("maps/level1/notes")), "notes");
    EXPECT_EQ(ReadWholeFile(folder.File("maps/other")), "other");
    EXPECT_FALSE(PathExists(folder.File("maps@level1@notes")));
    EXPECT_TRUE(PathExists(folder.File("stays.txt")));
    EXPECT_TRUE(PathExists(folder.File(".hidden@file")));
    EXPECT_TRUE(PathExists(folder.File("readonly@file")));
    EXPECT_TRUE(PathExists(folder.File("@leading")));
    EXPECT_TRUE(PathExists(folder.File("..@up")));
    EXPECT_FALSE(PathExists(folder.Path() + "/../up"));
    // An existing file is never replaced.
    EXPECT_EQ(ReadWholeFile(folder.File("taken/name")), "old");
    EXPECT_TRUE(PathExists(folder.File("taken@name")));
    EXPECT_TRUE(PathExists(folder.File("dir@ectory")));
}

} // namespace
