// The font asset built-ins over a table holding one loaded font: a TrueType
// font added (and found by its name as a font asset), a file that cannot be
// read giving a handle to nothing, the anti-alias switch, deleting twice,
// the getters on a missing font, and the cache size that changes nothing.
#include "engine/assets/asset_lookup.h"
#include "engine/assets/resource_family.h"
#include "engine/runtime/ref_types.h"
#include "engine/world/asset_names.h"
#include "tests/engine/draw/font_fixture.h"

namespace {

class FontAssetBuiltins : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        Font_InstallChunkReader();  // the fonts' names in the asset lookup
        Resource_RegisterBuiltins();
        Error_ClearLast();
    }
    void TearDown() override
    {
        Font_SetAddAntialias(true);
        FontTest::TearDown();
    }

    // font_add's result: the handle's type and index.
    static std::pair<int32_t, int32_t> AddFont(const char* file, double size, bool bold)
    {
        RValue result = Undefined();
        std::vector<RValue> arguments = {String(file), Real(size), Real(bold ? 1 : 0), Real(0), Real(32), Real(127)};
        std::vector<RValue*> pointers;
        for (RValue& argument : arguments)
            pointers.push_back(&argument);
        testing::internal::CaptureStdout();
        CallBuiltinByIndex(nullptr, nullptr, &result, 6, BuiltinFunction_FindIndex("font_add"), pointers.data());
        testing::internal::GetCapturedStdout();
        for (RValue& argument : arguments)
            RValue_Release(&argument);
        EXPECT_EQ(RValue_GetKind(&result), VALUE_REF);
        return {RefValue_Type(result.i64), RefValue_Index(result.i64)};
    }
    std::string Text(const char* name, double font)
    {
        RValue result = Undefined();
        RValue argument = Real(font);
        RValue* pointer = &argument;
        CallBuiltinByIndex(nullptr, nullptr, &result, 1, BuiltinFunction_FindIndex(name), &pointer);
        std::string text = RValue_GetKind(&result) == VALUE_STRING ? StringRecord_Text(result.str) : "<not a string>";
        RValue_Release(&result);
        return text;
    }
};

TEST_F(FontAssetBuiltins, AddDescribeAndDelete)
{
    const auto [type, id] = AddFont("DejaVuSans.ttf", 13.5, true);
    EXPECT_EQ(type, kRefTypeFont);
    ASSERT_EQ(id, 1);  // after the loaded font 0
    EXPECT_EQ(Text("font_get_name", id), "__newfont1");
    EXPECT_EQ(Text("font_get_fontname", id), "DejaVuSans.ttf");
    int32_t kind = -1;
    EXPECT_EQ(Asset_FindByName("__newfont1", &kind), id);
    EXPECT_EQ(kind, ASSET_FONT);
    EXPECT_STREQ(Asset_GetName(id, ASSET_FONT), "__newfont1");
    struct GetterCase {
        const char* name;
        double font;
        double expected;
    };
    const GetterCase present[] = {
        {"font_exists", 1, 1},     {"font_exists", 0, 1},     {"font_get_size", 1, Font_Get(1)->m_size},
        {"font_get_bold", 1, 1},   {"font_get_italic", 1, 0}, {"font_get_first", 1, 32},
        {"font_get_last", 1, 127}, {"font_get_bold", 0, 0},   {"font_exists", 2, 0},
        {"font_exists", -1, 0},
    };
    for (const GetterCase& c : present)
        EXPECT_EQ(Call(c.name, {c.font}), c.expected) << c.name << " " << c.font;
    EXPECT_EQ(Font_Get(1)->m_size, 13.5f) << "the size passes as a float";
    EXPECT_STREQ(Error_GetLastText(), "");

    // The cache size changes nothing.
    EXPECT_EQ(Call("font_set_cache_size", {1, 4096}), 0.0);
    EXPECT_EQ(Call("font_get_last", {1}), 127.0);

    EXPECT_EQ(Call("font_delete", {1}), 1.0);
    EXPECT_EQ(Asset_GetName(1, ASSET_FONT), nullptr);
    EXPECT_STREQ(Error_GetLastText(), "");
    EXPECT_EQ(Call("font_delete", {1}), 0.0);
    EXPECT_STREQ(Error_GetLastText(), "Trying to delete non-existing font.");
    // A slot emptied inside the table: the getters' missing-font answers.
    const GetterCase missing[] = {
        {"font_exists", 1, 0},    {"font_get_size", 1, 0},   {"font_get_bold", 1, 0},
        {"font_get_italic", 1, 0}, {"font_get_first", 1, -1}, {"font_get_last", 1, -1},
    };
    for (const GetterCase& c : missing)
        EXPECT_EQ(Call(c.name, {c.font}), c.expected) << c.name;
    EXPECT_EQ(Text("font_get_fontname", 1), "");
    EXPECT_EQ(Text("font_get_name", 1), "<undefined>");
    // Beyond the table: an invalid reference, except for the name getter.
    Error_ClearLast();
    EXPECT_EQ(Text("font_get_name", 7), "<undefined>");
    EXPECT_STREQ(Error_GetLastText(), "");
    Call("font_get_size", {7});
    EXPECT_STREQ(Error_GetLastText(), "font_get_size argument 1 invalid reference to (font) - requested 7 max is 2");
}

TEST_F(FontAssetBuiltins, UnreadableFileGivesAHandleToNothing)
{
    const auto [type, id] = AddFont("no_such_font.ttf", 12, false);
    EXPECT_EQ(type, kRefTypeFont);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(Font_Count(), 1);
}

TEST_F(FontAssetBuiltins, AntialiasSwitchForAddedFonts)
{
    EXPECT_EQ(Call("font_add_get_enable_aa", {}), 1.0);
    Call("font_add_enable_aa", {0});
    EXPECT_EQ(Call("font_add_get_enable_aa", {}), 0.0);
    EXPECT_FALSE(Font_GetAddAntialias());
    Call("font_add_enable_aa", {1});
    EXPECT_EQ(Call("font_add_get_enable_aa", {}), 1.0);
}


// Sprite fonts need an existing sprite (and, to replace, an existing font):
// each refusal has its own message and leaves the font table as it was.
TEST_F(FontAssetBuiltins, SpriteFontsRefuseMissingSpritesAndFonts)
{
    struct Case {
        const char* name;
        std::vector<RValue> arguments;
        double result;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"font_add_sprite", {Real(57), Real(65), Real(1), Real(0)}, -1.0,
                     "Trying to create font from non-existing sprite."});
    cases.push_back({"font_add_sprite_ext", {Real(57), String("AB"), Real(1), Real(0)}, -1.0,
                     "Trying to create font from non-existing sprite."});
    cases.push_back({"font_replace_sprite", {Real(5), Real(57), Real(65), Real(1), Real(0)}, 0.0,
                     "Trying to replace non-existing font."});
    cases.push_back({"font_replace_sprite_ext", {Real(0), Real(57), String("AB"), Real(1), Real(0)}, 0.0,
                     "Trying to replace font from non-existing sprite."});
    const int32_t fontsBefore = Font_Count();
    for (Case& c : cases) {
        Error_ClearLast();
        std::vector<RValue*> pointers;
        for (RValue& argument : c.arguments)
            pointers.push_back(&argument);
        RValue result = Undefined();
        CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int32_t>(pointers.size()),
                           BuiltinFunction_FindIndex(c.name), pointers.data());
        EXPECT_EQ(RValue_GetKind(&result), VALUE_REAL) << c.name;
        EXPECT_EQ(result.real, c.result) << c.name;
        EXPECT_STREQ(Error_GetLastText(), c.message) << c.name;
        EXPECT_EQ(Font_Count(), fontsBefore) << c.name;
        RValue_Release(&result);
        for (RValue& argument : c.arguments)
            RValue_Release(&argument);
    }
}

} // namespace
