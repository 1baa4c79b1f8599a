// The camera registry: every camera of the process in one table of slots,
// a camera's id being its slot; the active camera (the one the current view
// renders with), the fallback camera, the instance camera scripts run
// under, the room-camera search entries, and the default camera id.
// Invariants: a camera's id equals its slot; a slot holds at most one
// camera; the active and fallback pointers are cleared when their camera
// is destroyed. An id that names no camera (or -1) makes every operation do
// nothing or answer null; nothing is reported here.
// Main thread only. May call: cameras, the current room's views, instances
// (the script instance), the collector's auxiliary roots, the surface
// stack (through g_CameraForgetHook).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/layers/view_camera.h"

class CInstance;
class IBuffer;
class SaveReader;
class SaveWriter;
struct RoomView;

// Cameras read from a save, waiting to replace the registry's.
struct SavedCameras {
    int32_t capacity = 0;
    std::vector<std::pair<int32_t, std::unique_ptr<CViewCamera>>> cameras;  // (id read, camera)
};

class CCameraRegistry {
public:
    static constexpr int32_t kRoomCameraEntries = 9;

    CCameraRegistry();
    ~CCameraRegistry();

    CViewCamera* FindById(int32_t id);
    // The slot of the camera with that id; -1 for id -1 or none.
    int32_t IndexOfId(int32_t id);
    // A new camera in the first empty slot from the search start (the table
    // doubles when there is none); it becomes the last hit, not active.
    CViewCamera* Create();
    CViewCamera* CreateFromRoomView(const RoomView& view);
    CViewCamera* DuplicateById(int32_t id);
    void Destroy(int32_t id);
    CViewCamera* Active() const { return m_active; }
    void SetActiveById(int32_t id);
    CViewCamera* FallbackCamera();
    void RefreshRoomCameras();
    void RoomStart();
    void RoomEnd();
    // Frees every camera and empties every slot; active, script instance,
    // last hit and fallback cleared.
    void Reset();
    void InsertAt(std::unique_ptr<CViewCamera> camera, int32_t id);

    // The saved state: the slot count, then per slot a present flag and the
    // camera's record.
    void Serialize(IBuffer* buffer) const;
    void Serialize(SaveWriter& writer) const;
    // Reads the whole section first; a damaged one (negative or oversized
    // count, an id outside 0 .. count - 1, a short record) fails with the
    // registry untouched. Otherwise every camera is replaced.
    bool Deserialize(IBuffer* buffer);
    static bool ReadSaved(SaveReader& reader, SavedCameras* out);
    void ApplySaved(SavedCameras& saved);

    CInstance* ScriptInstance() const { return m_scriptInstance; }
    int32_t Capacity() const { return static_cast<int32_t>(m_slots.size()); }
    int32_t SearchStart() const { return m_searchStart; }
    void SetSearchStart(int32_t start) { m_searchStart = start; }
    int32_t LastHit() const { return m_lastHit; }
    CViewCamera* RoomCamera(int32_t entry) const;
    int32_t Count() const;

    int32_t DefaultCameraId() const { return m_defaultCameraId; }
    void SetDefaultCameraId(int32_t id) { m_defaultCameraId = id; }

private:
    void Place(std::unique_ptr<CViewCamera> camera);
    int32_t SlotOf(int32_t id);

    CViewCamera* m_active = nullptr;
    CInstance* m_scriptInstance = nullptr;
    std::vector<std::unique_ptr<CViewCamera>> m_slots;
    std::array<CViewCamera*, kRoomCameraEntries> m_roomCameras{};
    int32_t m_searchStart = 0;
    int32_t m_lastHit = -1;
    CViewCamera* m_fallback = nullptr;
    int32_t m_defaultCameraId = -1;
};

extern CCameraRegistry g_CameraRegistry;

// The camera's view-projection matrix and its inverse, rebuilt from its
// rectangle first when one is pending; false when no camera has the id.
// (The shape of the window-to-room mapping's camera hook.)
bool Camera_ViewMatrices(int32_t cameraId, Matrix* viewProjection, Matrix* inverseViewProjection);

// Called with a destroyed camera's id so that surface-stack entries that
// saved it restore no camera; unset, nothing happens.
extern void (*g_CameraForgetHook)(int32_t cameraId);
