#include "engine/world/asset_names.h"

#include "engine/vm/script_table.h"
#include "engine/world/objects.h"
#include "engine/world/room_table.h"

const char* Asset_GetName(int32_t index, int32_t kind)
{
    switch (kind) {
    case ASSET_OBJECT:
        return Object_Exists(index) ? Object_GetName(index) : nullptr;
    case ASSET_ROOM:
        return Room_Exists(index) ? Room_GetName(index) : nullptr;
    case ASSET_SCRIPT:
        return Script_Exists(index) ? Script_GetName(index) : nullptr;
    default:
        return nullptr;
    }
}
