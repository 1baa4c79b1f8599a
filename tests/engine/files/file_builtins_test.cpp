// The file built-ins headless: text files with their line ends, binary
// files and their modes, the slot limit, whole files in both areas, the
// search, file names, the ini built-ins and the family's order.
#include "tests/engine/files/file_fixture.h"

#include "engine/vm/builtin_registry.h"

#include <algorithm>
#include <vector>

namespace {

TEST_F(FileTest, TextWritesEndLinesWithCarriageReturnAndLineFeed)
{
    const RValue id = Call("file_text_open_write", {Text("out/notes.txt")});
    Call("file_text_write_string", {id, Text("a\nb")});
    Call("file_text_writeln", {id});
    Call("file_text_write_real", {id, Real(0.5)});
    Call("file_text_write_string", {id, Text("c\r\n")});
    EXPECT_FALSE(PathExists(area + "out/notes.txt"));
    Call("file_text_close", {id});
    EXPECT_EQ(Saved("out/notes.txt"), "a\r\nb\r\n0.5 c\r\n");
}

TEST_F(FileTest, ReadStringStopsBeforeTheLineEndAndReadlnTakesIt)
{
    LoadSave_WriteSaveFile("lines.txt", "a,b\r\nc", 6);
    const RValue id = Call("file_text_open_read", {Text("lines.txt")});
    EXPECT_EQ(CallShow("file_text_read_string", {id}), "'a,b'");
    EXPECT_EQ(CallShow("file_text_eoln", {id}), "1");
    EXPECT_EQ(CallShow("file_text_readln", {id}), "'\r\n'");
    EXPECT_EQ(CallShow("file_text_read_string", {id}), "'c'");
    EXPECT_EQ(CallShow("file_text_eof", {id}), "1");
    EXPECT_EQ(CallShow("file_text_readln", {id}), "''");
    Call("file_text_close", {id});
    EXPECT_EQ(CallShow("file_text_open_read", {Text("missing.txt")}), "-1");
    EXPECT_NE(g_FileLines.find("ERROR!!! :: Failed to open file: missing.txt"), std::string::npos);
}

TEST_F(FileTest, TheThirtySecondOpenFileIsRefused)
{
    LoadSave_WriteSaveFile("f.txt", "x", 1);
    for (int i = 1; i <= 31; ++i) {
        EXPECT_EQ(CallShow("file_text_open_read", {Text("f.txt")}), std::to_string(i));
        EXPECT_EQ(CallShow("file_bin_open", {Text("f.txt"), Real(0)}), std::to_string(i));
    }
    Error_ClearLast();
    EXPECT_EQ(CallShow("file_text_open_read", {Text("f.txt")}), "-1");
    EXPECT_STREQ(Error_GetLastText(), "Cannot open another file (maximum exceeded).");
    Error_ClearLast();
    EXPECT_EQ(CallShow("file_bin_open", {Text("f.txt"), Real(0)}), "-1");
    EXPECT_STREQ(Error_GetLastText(), "Cannot open another file (maximum exceeded).");
    Call("file_bin_close", {Real(7)});
    EXPECT_EQ(CallShow("file_bin_open", {Text("f.txt"), Real(0)}), "7");
    FileBin_CloseAll();
}

TEST_F(FileTest, AppendCopiesAShippedFileIntoTheSaveArea)
{
    Ship("log.txt", "shipped\r\n");
    const RValue id = Call("file_text_open_append", {Text("log.txt")});
    Call("file_text_write_string", {id, Text("more")});
    Call("file_text_close", {id});
    EXPECT_EQ(Saved("log.txt"), "shipped\r\nmore");
    EXPECT_EQ(ReadWholeFile(game + "log.txt"), "shipped\r\n");
    EXPECT_EQ(CallShow("file_delete", {Text("log.txt")}), "1");
    // The shipped copy stays: only the save area is ever written.
    EXPECT_EQ(CallShow("file_delete", {Text("log.txt")}), "0");
    EXPECT_EQ(CallShow("file_exists", {Text("log.txt")}), "1");
}

TEST_F(FileTest, BinaryFilesFollowTheirModes)
{
    EXPECT_EQ(CallShow("file_bin_open", {Text("none.bin"), Real(0)}), "-1");
    EXPECT_NE(g_FileLines.find("Error opening binary file none.bin"), std::string::npos);
    const RValue w = Call("file_bin_open", {Text("data/new.bin"), Real(1)});
    Call("file_bin_write_byte", {w, Real(0x141)});
    Call("file_bin_write_byte", {w, Real(2)});
    Error_ClearLast();
    EXPECT_EQ(CallShow("file_bin_read_byte", {w}), "0");
    EXPECT_STREQ(Error_GetLastText(), "Error reading byte.");
    Call("file_bin_close", {w});
    EXPECT_EQ(Saved("data/new.bin"), std::string("\x41\x02", 2));
    const RValue r = Call("file_bin_open", {Text("data/new.bin"), Real(0)});
    Call("file_bin_seek", {r, Real(1)});
    EXPECT_EQ(CallShow("file_bin_size", {r}), "2");
    EXPECT_EQ(CallShow("file_bin_position", {r}), "1");
    Call("file_bin_write_byte", {r, Real(9)});
    EXPECT_EQ(CallShow("file_bin_read_byte", {r}), "2");
    Call("file_bin_close", {r});
    EXPECT_EQ(Saved("data/new.bin"), std::string("\x41\x02", 2));
}

TEST_F(FileTest, FindListsEachNameOnceByItsAttributes)
{
    Ship("both.txt", "g");
    Ship("game.txt", "g");
    LoadSave_WriteSaveFile("both.txt", "s", 1);
    std::filesystem::create_directories(area + "folder");
    // The names found, sorted (folder listings come in no fixed order).
    auto listAll = [&](double attributes) {
        std::vector<std::string> found;
        for (std::string next = CallShow("file_find_first", {Text("*"), Real(attributes)}); next != "''";
             next = CallShow("file_find_next", {}))
            found.push_back(next);
        Call("file_find_close", {});
        std::sort(found.begin(), found.end());
        std::string names;
        for (const std::string& name : found)
            names += name;
        return names;
    };
    EXPECT_EQ(listAll(0), "'both.txt''game.txt'");
    EXPECT_EQ(listAll(16), "'both.txt''folder''game.txt'");
    EXPECT_EQ(CallShow("file_attributes", {Text("folder"), Real(0x37)}), "16");
}

TEST_F(FileTest, FileNamesArePiecedFromTheText)
{
    struct Case {
        const char* function;
        const char* name;
        const char* extension;
        const char* result;
    };
    const Case cases[] = {
        {"filename_change_ext", "a.txt", ".ini", "'a.ini'"},
        {"filename_change_ext", "a.txt", "ini", "'aini'"},
        {"filename_change_ext", "a", "ini", "'a.ini'"},
        {"filename_change_ext", "a", "", "'a'"},
        {"filename_ext", "dir.d/file", nullptr, "'.d/file'"},
        {"filename_name", "x\\y/z.png", nullptr, "'z.png'"},
        {"filename_path", "x/y/z.png", nullptr, "'x/y/'"},
        {"filename_dir", "x/y/z.png", nullptr, "'x/y'"},
        {"filename_path", "nowhere.png", nullptr, "''"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> arguments = {Text(c.name)};
        if (c.extension != nullptr)
            arguments.push_back(Text(c.extension));
        EXPECT_EQ(CallShow(c.function, arguments), c.result) << c.function << " " << c.name;
    }
    Ship("here.png", "p");
    EXPECT_EQ(CallShow("filename_path", {Text("here.png")}), "'" + game + "'");
    EXPECT_EQ(CallShow("parameter_string", {Real(99999)}), "''");
}

TEST_F(FileTest, IniBuiltinsReadDefaultsAndWriteBack)
{
    Call("ini_open", {Text("game.ini")});
    EXPECT_EQ(CallShow("ini_read_string", {Text("s"), Text("k"), Real(5)}), "'5'");
    EXPECT_EQ(CallShow("ini_read_string", {Text("s"), Text("k"), Real(1.5)}), "'1.50'");
    Call("ini_write_real", {Text("s"), Text("one"), Real(1)});
    EXPECT_EQ(CallShow("ini_read_string", {Text("s"), Text("one"), Text("")}), "'1.000000'");
    Call("ini_write_string", {Text("s"), Text("word"), Text("abc")});
    EXPECT_EQ(CallShow("ini_read_real", {Text("s"), Text("word"), Real(7)}), "0");
    Call("ini_write_string", {Text("s"), Text("num"), Text(" 12abc")});
    EXPECT_EQ(CallShow("ini_read_real", {Text("s"), Text("num"), Real(7)}), "12");
    EXPECT_EQ(CallShow("ini_read_real", {Text("s"), Text("missing"), Real(7)}), "7");
    Call("ini_write_string", {Text("SYSTEM_COMMAND"), Text("INI_FILE_FLUSH"), Text("NOW")});
    EXPECT_NE(Saved("game.ini").find("one=\"1.000000\""), std::string::npos);
    EXPECT_EQ(CallShow("ini_key_exists", {Text("SYSTEM_COMMAND"), Text("INI_FILE_FLUSH")}), "0");
    EXPECT_EQ(CallShow("ini_close", {}).substr(0, 6), "'[s]\r\n");
    EXPECT_EQ(CallShow("ini_close", {}), "''");
    // Deleting a missing key changes nothing: no write-back on close.
    std::filesystem::remove(area + "game.ini");
    Call("ini_open", {Text("game.ini")});
    Call("ini_key_delete", {Text("s"), Text("nothing")});
    Call("ini_close", {});
    EXPECT_FALSE(PathExists(area + "game.ini"));
    Error_ClearLast();
    Call("ini_write_string", {Text("s"), Text("k"), Text("v")});
    EXPECT_STREQ(Error_GetLastText(), "Trying to write to undefined INI file");
}

TEST_F(FileTest, FamilyRegistersSixtyEightNamesInOrder)
{
    BuiltinFunction_FreeTable();
    File_RegisterFunctions();
    const auto order = File_BuiltinOrder();
    ASSERT_EQ(order.size(), 68u);
    ASSERT_EQ(g_Builtins.count, 68);
    for (size_t i = 0; i < order.size(); ++i) {
        const char* name = nullptr;
        int32_t count = 0;
        ASSERT_TRUE(BuiltinFunction_GetInfo(static_cast<int32_t>(i), &name, nullptr, &count));
        EXPECT_STREQ(name, order[i].name);
        EXPECT_EQ(count, order[i].argumentCount);
    }
    EXPECT_STREQ(order[0].name, "file_bin_open");
    EXPECT_STREQ(order[67].name, "load_csv");
}

} // namespace
