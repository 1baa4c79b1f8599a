#include "engine/assets/asset_lookup.h"

#include "engine/audio/sound_table.h"
#include "engine/draw/font_table.h"
#include "engine/paths/path_assets.h"
#include "engine/render/shader_table.h"
#include "engine/sequences/anim_curve.h"
#include "engine/sequences/anim_curve_registry.h"
#include "engine/sequences/sequence_record.h"
#include "engine/sequences/sequence_registry.h"
#include "engine/sprites/sprite_table.h"
#include "engine/vm/script_table.h"
#include "engine/world/asset_names.h"
#include "engine/world/objects.h"
#include "engine/world/room_table.h"
#include "engine/world/timelines.h"

namespace {

struct NameSearch {
    int32_t kind;  // the kind stored on a hit
    int32_t (*find)(const char* name);
};

int32_t FindTileSet(const char* name) { return Asset_FindInstalled(ASSET_BACKGROUND, name); }
// Sequences and curves answer the index they record as their own.
int32_t FindSequence(const char* name)
{
    const CSequence* sequence = CSequenceRegistry::FindByName(name);
    return sequence != nullptr ? sequence->m_index : -1;
}
int32_t FindAnimCurve(const char* name)
{
    const CAnimCurve* curve = CAnimCurveRegistry::FindByName(name);
    return curve != nullptr ? curve->m_index : -1;
}
int32_t FindParticleSystem(const char* name) { return Asset_FindInstalled(ASSET_PARTICLESYSTEM, name); }

constexpr NameSearch kSearchOrder[] = {
    {ASSET_OBJECT, Object_IndexFromName},
    {ASSET_SPRITE, Sprite_IndexFromName},
    {ASSET_SOUND, Sound_FindByName},
    {ASSET_TILESET, FindTileSet},
    {ASSET_PATH, Path_FindByName},
    {ASSET_FONT, Font_FindByName},
    {ASSET_TIMELINE, TimeLine_FindByName},
    {ASSET_SCRIPT, Script_FindIdByName},
    {ASSET_ROOM, Room_FindByName},
    {ASSET_SHADER, Shader_FindByName},
    {ASSET_SEQUENCE, FindSequence},
    {ASSET_ANIMCURVE, FindAnimCurve},
    {ASSET_PARTICLESYSTEM, FindParticleSystem},
};

} // namespace

int32_t Asset_FindByName(const char* name, int32_t* kind)
{
    if (name == nullptr)
        return -1;
    for (const NameSearch& search : kSearchOrder) {
        const int32_t index = search.find(name);
        if (index >= 0) {
            if (kind != nullptr)
                *kind = search.kind;
            return index;
        }
    }
    return -1;
}
