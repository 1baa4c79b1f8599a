// Asset lookup by name and by index and kind: the fixed search order (an
// object before a sprite of the same name, backgrounds found as tile sets),
// scripts by their short and stored names, kinds outside the table, empty
// slots and the empty tables (sounds, paths) naming nothing; the background
// table's own wiring finding its records by name.
#include "engine/assets/asset_lookup.h"
#include "engine/draw/background_draw.h"
#include "engine/sprites/background_table.h"
#include "engine/world/asset_names.h"
#include "engine/world/room_table.h"
#include "tests/engine/runner/event_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A background table of this test's own, behind the installed reader and
// finder; "" marks an empty slot.
std::vector<std::string> g_backgrounds;

const char* BackgroundName(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(g_backgrounds.size()) || g_backgrounds[index].empty())
        return nullptr;
    return g_backgrounds[index].c_str();
}

int32_t BackgroundFind(const char* name)
{
    for (size_t i = 0; i < g_backgrounds.size(); ++i)
        if (!g_backgrounds[i].empty() && g_backgrounds[i] == name)
            return static_cast<int32_t>(i);
    return -1;
}

class AssetLookup : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        AddObject(0)->SetName("thing");
        AddObject(1)->SetName("obj_player");
        Sprite_Resize(2);
        Sprite_Install(0, std::make_unique<CSprite>(), "spr_wall");
        Sprite_Install(1, std::make_unique<CSprite>(), "thing");
        ASSERT_TRUE(LoadScripts(BuildScripts({{"vsl_Script_scr_move", 0}, {nullptr, 0}, {"scr_plain", 1}})));
        g_RoomDefs.push_back(nullptr);
        g_RoomNames.push_back("");
        g_RoomDefs.push_back(std::make_unique<CRoom>());
        g_RoomNames.push_back("rm_start");
        g_backgrounds = {"", "bg_sky", "bg_sky"};
        Asset_SetNameReader(ASSET_BACKGROUND, BackgroundName);
        Asset_SetNameFinder(ASSET_TILESET, BackgroundFind);
    }
    void TearDown() override
    {
        Asset_SetNameReader(ASSET_BACKGROUND, nullptr);
        Asset_SetNameFinder(ASSET_BACKGROUND, nullptr);
        g_backgrounds.clear();
        g_RoomDefs.clear();
        g_RoomNames.clear();
        Sprite_FreeAll();
        EventTest::TearDown();
    }
};

struct FindCase {
    const char* name;
    int32_t index;
    int32_t kind;
    const char* shown;  // Asset_GetName of the answer
};

TEST_F(AssetLookup, FindsByNameInTheFixedOrderOfKinds)
{
    const FindCase cases[] = {
        {"thing", 0, ASSET_OBJECT, "thing"},  // the sprite of that name comes later
        {"obj_player", 1, ASSET_OBJECT, "obj_player"},
        {"spr_wall", 0, ASSET_SPRITE, "spr_wall"},
        {"bg_sky", 1, ASSET_TILESET, "bg_sky"},  // never kind 4; the first filled slot
        {"scr_move", 100000, ASSET_SCRIPT, "scr_move"},
        {"vsl_Script_scr_move", 100000, ASSET_SCRIPT, "scr_move"},
        {"scr_plain", 100002, ASSET_SCRIPT, "scr_plain"},
        {"rm_start", 1, ASSET_ROOM, "rm_start"},
    };
    for (const FindCase& c : cases) {
        int32_t kind = -1;
        EXPECT_EQ(Asset_FindByName(c.name, &kind), c.index) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_STREQ(Asset_GetName(c.index, c.kind), c.shown) << c.name;
    }
    // A miss leaves the caller's preset kind alone.
    for (const char* missing : {"Thing", "", "vsl_Script_", "bg", static_cast<const char*>(nullptr)}) {
        int32_t kind = 77;
        EXPECT_EQ(Asset_FindByName(missing, &kind), -1) << (missing != nullptr ? missing : "null");
        EXPECT_EQ(kind, 77);
    }
}

struct NameCase {
    int32_t index;
    int32_t kind;
    const char* name;  // null: names nothing
};

TEST_F(AssetLookup, NamesByIndexAndKind)
{
    const NameCase cases[] = {
        {1, ASSET_BACKGROUND, "bg_sky"},
        {1, ASSET_TILESET, "bg_sky"},  // one table for both kinds
        {0, ASSET_TILESET, nullptr},   // empty slot
        {0, ASSET_SCRIPT, "scr_move"},
        {100000, ASSET_SCRIPT, "scr_move"},
        {2, ASSET_SCRIPT, "scr_plain"},
        {1, ASSET_SCRIPT, nullptr},
        {0, ASSET_ROOM, nullptr},
        {1, ASSET_ROOM, "rm_start"},
        {2, ASSET_ROOM, nullptr},
        {1, ASSET_SPRITE, "thing"},
        {2, ASSET_SPRITE, nullptr},
        {-1, ASSET_OBJECT, nullptr},
        {0, ASSET_FONT, nullptr},
        {0, ASSET_SHADER, nullptr},
    };
    for (const NameCase& c : cases) {
        if (c.name == nullptr)
            EXPECT_EQ(Asset_GetName(c.index, c.kind), nullptr) << c.index << " of kind " << c.kind;
        else
            EXPECT_STREQ(Asset_GetName(c.index, c.kind), c.name) << c.index << " of kind " << c.kind;
    }
    // Kinds outside the table, and the tables still empty (sounds, paths,
    // sequences, curves, particle systems), name nothing at any index.
    for (const int32_t kind : std::initializer_list<int32_t>{-1, 14, 0x1000000, ASSET_SOUND, ASSET_PATH, ASSET_SEQUENCE, ASSET_ANIMCURVE,
                               ASSET_PARTICLESYSTEM})
        for (const int32_t index : {-1, 0, 1, 2, 100000})
            EXPECT_EQ(Asset_GetName(index, kind), nullptr) << index << " of kind " << kind;
}

TEST_F(AssetLookup, InstalledFinderSkipsEmptySlotsAndCanBeRemoved)
{
    g_backgrounds = {"", "", "bg_far"};
    int32_t kind = -1;
    EXPECT_EQ(Asset_FindByName("bg_far", &kind), 2);
    EXPECT_EQ(kind, ASSET_TILESET);
    Asset_SetNameFinder(ASSET_TILESET, nullptr);
    kind = -1;
    EXPECT_EQ(Asset_FindByName("bg_far", &kind), -1);
    EXPECT_EQ(kind, -1);
}

TEST_F(AssetLookup, TheBackgroundTablesWiringFindsItsRecordsByName)
{
    Background_InstallChunkReader();
    Background_Install(1, std::make_unique<CBackground>(), "bg_hills");
    Background_Install(2, nullptr, "bg_gone");
    int32_t kind = -1;
    EXPECT_EQ(Asset_FindByName("bg_hills", &kind), 1);
    EXPECT_EQ(kind, ASSET_TILESET);
    EXPECT_STREQ(Asset_GetName(1, ASSET_BACKGROUND), "bg_hills");
    kind = -1;
    EXPECT_EQ(Asset_FindByName("bg_gone", &kind), -1) << "an empty slot keeps no name";
    Background_FreeAll();
}

} // namespace
