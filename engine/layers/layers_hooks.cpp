#include "engine/layers/layers_hooks.h"

#include "engine/layers/camera_registry.h"
#include "engine/layers/room_layers.h"
#include "engine/render/surface_stack.h"
#include "engine/world/room.h"
#include "engine/world/room_hooks.h"
#include "engine/world/save_values.h"

namespace {

void ResetForLoad()
{
    g_CameraRegistry.Reset();
    g_CameraRegistry.SetDefaultCameraId(g_CameraRegistry.Create()->Id());
}

void FreeAll()
{
    g_CameraRegistry.Reset();
    g_CameraRegistry.SetDefaultCameraId(-1);
}

int32_t CreateFromView(const RoomView& view) { return g_CameraRegistry.CreateFromRoomView(view)->Id(); }

void RoomsLoaded() { g_CameraRegistry.SetSearchStart(g_CameraRegistry.LastHit()); }

int32_t Duplicate(int32_t cameraId)
{
    const CViewCamera* copy = g_CameraRegistry.DuplicateById(cameraId);
    return copy != nullptr ? copy->Id() : -1;
}

void RoomStart() { g_CameraRegistry.RoomStart(); }

void RoomEnd(const CRoom& room)
{
    for (const RoomView& view : room.m_views) {
        if (CViewCamera* camera = g_CameraRegistry.FindById(view.cameraID))
            camera->SetKept(room.m_persistent);
    }
    g_CameraRegistry.RoomEnd();
}

void WriteCameras(SaveWriter& writer) { g_CameraRegistry.Serialize(writer); }

bool ReadCameras(SaveReader& reader, std::shared_ptr<void>* staged)
{
    auto saved = std::make_shared<SavedCameras>();
    if (!CCameraRegistry::ReadSaved(reader, saved.get()))
        return false;
    *staged = std::move(saved);
    return true;
}

void ApplyCameras(void* staged)
{
    g_CameraRegistry.ApplySaved(*static_cast<SavedCameras*>(staged));
    g_CameraRegistry.RefreshRoomCameras();
}

} // namespace

void Layers_InstallHooks()
{
    g_RoomCameraHooks.resetForLoad = ResetForLoad;
    g_RoomCameraHooks.freeAll = FreeAll;
    g_RoomCameraHooks.createFromView = CreateFromView;
    g_RoomCameraHooks.roomsLoaded = RoomsLoaded;
    g_RoomCameraHooks.duplicate = Duplicate;
    g_RoomCameraHooks.roomStart = RoomStart;
    g_RoomCameraHooks.roomEnd = RoomEnd;
    g_RoomCameraHooks.write = WriteCameras;
    g_RoomCameraHooks.read = ReadCameras;
    g_RoomCameraHooks.apply = ApplyCameras;
    g_RoomLayerHooks.roomDestroyed = RoomLayers_FreeRoom;
    g_CameraForgetHook = SurfaceStack_ForgetCamera;
}
