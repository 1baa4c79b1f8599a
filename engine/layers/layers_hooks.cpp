#include "engine/layers/layers_hooks.h"

#include "engine/layers/camera_registry.h"
#include "engine/layers/instance_layer_hooks.h"
#include "engine/layers/layer_step.h"
#include "engine/layers/room_layers.h"
#include "engine/layers/room_layers_build.h"
#include "engine/layers/room_layers_copy.h"
#include "engine/render/surface_stack.h"
#include "engine/sprites/background_table.h"
#include "engine/world/room.h"
#include "engine/world/room_hooks.h"
#include "engine/world/save_values.h"

namespace {

void ResetCamerasForLoad()
{
    g_CameraRegistry.Reset();
    g_CameraRegistry.SetDefaultCameraId(g_CameraRegistry.Create()->Id());
}

void FreeAllCameras()
{
    g_CameraRegistry.Reset();
    g_CameraRegistry.SetDefaultCameraId(-1);
}

int32_t CameraFromView(const RoomView& view) { return g_CameraRegistry.CreateFromRoomView(view)->Id(); }

void CamerasAfterRooms() { g_CameraRegistry.SetSearchStart(g_CameraRegistry.LastHit()); }

int32_t DuplicateCamera(int32_t cameraId)
{
    const CViewCamera* copy = g_CameraRegistry.DuplicateById(cameraId);
    return copy != nullptr ? copy->Id() : -1;
}

void CamerasAtRoomStart() { g_CameraRegistry.RoomStart(); }

void CamerasAtRoomEnd(const CRoom& room)
{
    for (const RoomView& view : room.m_views) {
        if (CViewCamera* camera = g_CameraRegistry.FindById(view.cameraID))
            camera->SetKept(room.m_persistent);
    }
    g_CameraRegistry.RoomEnd();
}

void WriteSavedCameras(SaveWriter& writer) { g_CameraRegistry.Serialize(writer); }

bool ReadSavedCameras(SaveReader& reader, std::shared_ptr<void>* staged)
{
    auto saved = std::make_shared<SavedCameras>();
    if (!CCameraRegistry::ReadSaved(reader, saved.get()))
        return false;
    *staged = std::move(saved);
    return true;
}

void ApplySavedCameras(void* staged)
{
    g_CameraRegistry.ApplySaved(*static_cast<SavedCameras*>(staged));
    g_CameraRegistry.RefreshRoomCameras();
}

// The animation timing of a tile set, for the layers' step.
bool TileSetClock(int32_t tileset, int32_t* framesPerTile, int64_t* frameLengthMicros)
{
    const CBackground* background = Background_Get(tileset);
    if (background == nullptr)
        return false;
    *framesPerTile = background->framesPerTile;
    *frameLengthMicros = background->frameLengthMicros;
    return true;
}

} // namespace

void Layers_InstallHooks()
{
    g_RoomCameraHooks.resetForLoad = ResetCamerasForLoad;
    g_RoomCameraHooks.freeAll = FreeAllCameras;
    g_RoomCameraHooks.createFromView = CameraFromView;
    g_RoomCameraHooks.roomsLoaded = CamerasAfterRooms;
    g_RoomCameraHooks.duplicate = DuplicateCamera;
    g_RoomCameraHooks.roomStart = CamerasAtRoomStart;
    g_RoomCameraHooks.roomEnd = CamerasAtRoomEnd;
    g_RoomCameraHooks.write = WriteSavedCameras;
    g_RoomCameraHooks.read = ReadSavedCameras;
    g_RoomCameraHooks.apply = ApplySavedCameras;
    g_RoomLayerHooks.roomDestroyed = RoomLayers_FreeRoom;
    InstanceLayers_InstallHooks();
    g_RoomLayerHooks.buildFromData = RoomLayers_BuildFromRoomData;
    g_RoomLayerHooks.copyRoom = RoomLayers_CopyRoom;
    g_RoomLayerHooks.startRoom = RoomLayers_StartRoom;
    g_RoomLayerHooks.endRoom = RoomLayers_EndRoom;
    g_CameraForgetHook = SurfaceStack_ForgetCamera;
    LayerStep_SetTileSetClock(TileSetClock);
}
