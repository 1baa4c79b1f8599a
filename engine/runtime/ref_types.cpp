#include "engine/runtime/ref_types.h"

#include <cstring>

const RefTypeEntry g_RefTypes[kRefTypeCount] = {
    {kRefTypeInstance, "instance"},
    {kRefTypeDsList, "ds_list"},
    {kRefTypeDsMap, "ds_map"},
    {kRefTypeDsGrid, "ds_grid"},
    {kRefTypeDsQueue, "ds_queue"},
    {kRefTypeDsStack, "ds_stack"},
    {kRefTypeDsPriority, "ds_priority"},
    {kRefTypeObject, "object"},
    {kRefTypeSprite, "sprite"},
    {kRefTypeSound, "sound"},
    {kRefTypeRoom, "room"},
    {kRefTypeBackground, "background"},
    {kRefTypePath, "path"},
    {kRefTypeScript, "script"},
    {kRefTypeFont, "font"},
    {kRefTypeTimeline, "timeline"},
    {kRefTypeTiles, "tiles"},
    {kRefTypeShader, "shader"},
    {kRefTypeSequence, "sequence"},
    {kRefTypeAnimCurve, "animcurve"},
    {kRefTypeParticleSystemResource, "particle system resource"},
    {kRefTypeDbgRef, "dbgref"},
    {kRefTypeParticleSystemInstance, "particle system instance"},
    {kRefTypeParticleEmitter, "particle emitter"},
    {kRefTypeParticleType, "particle type"},
    {kRefTypeBuffer, "buffer"},
    {kRefTypeVertexBuffer, "vertex buffer"},
    {kRefTypeVertexFormat, "vertex format"},
    {kRefTypeSurface, "surface"},
    {kRefTypeTimeSource, "time source"},
};

int32_t RefType_FromName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (const RefTypeEntry& entry : g_RefTypes) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.code;
    }
    return -1;
}

const char* RefType_Name(int32_t code)
{
    for (const RefTypeEntry& entry : g_RefTypes) {
        if (entry.code == code)
            return entry.name;
    }
    return "unknown";
}
