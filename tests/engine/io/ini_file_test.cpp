// Ini files: what the parser reads from malformed and unusual text, the
// order and quoting of what is written back, the flush command and the
// dirty flag around write-backs.
#include "engine/io/ini_file.h"
#include "engine/io/whole_files.h"
#include "tests/engine/io/save_area_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

// The text serialised after parsing, with "|" for each CR LF.
std::string Reparsed(const std::string& text)
{
    std::string out = IniFile::Parse(text)->Serialise();
    std::string shown;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out.compare(i, 2, "\r\n") == 0) {
            shown += '|';
            ++i;
        } else {
            shown += out[i];
        }
    }
    return shown;
}

TEST(IniParse, ReadsTheEdgeCases)
{
    struct Case {
        const char* text;
        const char* serialised;
    };
    const Case cases[] = {
        {"; only a comment\n# another\n\n", ""},
        {"; only a comment\r\n\r\n# another\r\n", ""},
        {"[s]\n;comment\nk=v\n", "[s]|k=\"v\"|"},
        {"k0=ignored\n[s]\nk=v\n", "[s]|k=\"v\"|"},
        {"[s]\nk=\nnext=1\n", "[s]|next=\"1\"|"},
        {"[s]\nk = value   ; note\n", "[s]|k=\"value\"|"},
        {"[s]\nk=\" keep ; this \" ignored\n", "[s]|k=\" keep ; this \"|"},
        {"[s]\nk=\"open\nn=2\n", "[s]|k=\"open\"|n=\"2\"|"},
        {"[s]\nk=1\nk=2\n", "[s]|k=\"1\"|"},
        {"[s]\na=1\n[t]\nb=2\n[s]\nc=3\n", "[s]|a=\"1\"|[t]|b=\"2\"|"},
        {"[s]\nnoequals\nk=v\n", "[s]|noequals\nk=\"v\"|"},
        {"[S]\nK=1\n[s]\nk=2\n", "[S]|K=\"1\"|[s]|k=\"2\"|"},
        {"\xEF\xBB\xBF[bom]\nk=v\n", "[bom]|k=\"v\"|"},
        {"[s]\nk='single \"quoted\"'\n", "[s]|k='single \"quoted\"'|"},
        {"[s]\n=empty key\n", "[s]|=\"empty key\"|"},
        {"[unclosed\nk=v\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reparsed(c.text), c.serialised) << c.text;
}

TEST(IniParse, KeepsOrderOfFirstAppearanceAcrossWrites)
{
    auto ini = IniFile::Parse("[b]\nz=1\na=2\n[a]\nm=3\n");
    EXPECT_TRUE(ini->WriteString("a", "n", "4"));
    EXPECT_TRUE(ini->WriteString("c", "x", "5"));
    EXPECT_TRUE(ini->WriteString("b", "z", "6"));
    EXPECT_EQ(ini->Serialise(), "[b]\r\nz=\"6\"\r\na=\"2\"\r\n[a]\r\nm=\"3\"\r\nn=\"4\"\r\n[c]\r\nx=\"5\"\r\n");
    EXPECT_FALSE(ini->WriteString(nullptr, "k", "v"));
    EXPECT_FALSE(ini->WriteString("s", nullptr, "v"));
}

TEST(IniParse, ValuesHoldingQuotesReadBackWhole)
{
    for (const char* value : {"say \"hi\"", "it's", "both \"a\" and 'b'", "plain"}) {
        auto ini = IniFile::OpenEmpty();
        ini->WriteString("s", "k", value);
        const std::string text = ini->Serialise();
        auto back = IniFile::Parse(text);
        ASSERT_NE(back->FindEntry("s", "k"), nullptr) << text;
        EXPECT_EQ(back->FindEntry("s", "k")->value, value) << text;
    }
}

class IniFileTest : public SaveAreaTest {};

TEST_F(IniFileTest, WritesBackOnlyWhenChanged)
{
    auto ini = IniFile::Open("settings.ini");
    EXPECT_FALSE(ini->IsDirty());
    EXPECT_FALSE(ini->DeleteKey("s", "missing"));
    EXPECT_FALSE(ini->IsDirty());
    ini->Serialise();
    EXPECT_FALSE(LoadSave_SaveFileExists("settings.ini"));
    ini->WriteString("s", "k", "v");
    ini->Serialise();
    EXPECT_FALSE(ini->IsDirty());
    EXPECT_EQ(ReadWholeFile(area + "settings.ini"), "[s]\r\nk=\"v\"\r\n");
}

TEST_F(IniFileTest, FlushCommandWritesAtOnceAndStoresNothing)
{
    auto ini = IniFile::Open("flush.ini");
    ini->WriteString("s", "k", "v");
    EXPECT_TRUE(ini->WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(ReadWholeFile(area + "flush.ini"), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(ini->FindSection("SYSTEM_COMMAND"), nullptr);
    EXPECT_TRUE(ini->WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "now"));
    EXPECT_TRUE(ini->IsDirty());
}

TEST_F(IniFileTest, ReadsTheSaveAreaBeforeTheGameFolder)
{
    std::ofstream(game + "both.ini") << "[s]\nk=game\n";
    auto shipped = IniFile::Open("both.ini");
    EXPECT_EQ(shipped->FindEntry("s", "k")->value, "game");
    LoadSave_WriteSaveFile("both.ini", "[s]\nk=saved\n", 12);
    auto saved = IniFile::Open("both.ini");
    EXPECT_EQ(saved->FindEntry("s", "k")->value, "saved");
}

TEST_F(IniFileTest, AFailedWriteBackKeepsTheFileDirty)
{
    auto ini = IniFile::Open("sub/locked.ini");
    ini->WriteString("s", "k", "v");
    // A file where the folder should be: the write cannot happen.
    LoadSave_WriteSaveFile("sub", "x", 1);
    ini->Serialise();
    EXPECT_TRUE(ini->IsDirty());
}

} // namespace
