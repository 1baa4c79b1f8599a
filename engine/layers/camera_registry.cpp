#include "engine/layers/camera_registry.h"

#include "engine/platform/ibuffer.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/object_base.h"
#include "engine/world/instance.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/save_values.h"

CCameraRegistry g_CameraRegistry;
void (*g_CameraForgetHook)(int32_t cameraId) = nullptr;

namespace {

// The smallest saved camera: a present flag, then id, 96 + 9 floats and
// six words.
constexpr int64_t kSavedSlotLeastBytes = 4;
constexpr int64_t kSavedCameraBytes = 4 + 105 * 4 + 6 * 4;

} // namespace

CCameraRegistry::CCameraRegistry() { m_slots.resize(1); }

CCameraRegistry::~CCameraRegistry() = default;

int32_t CCameraRegistry::SlotOf(int32_t id)
{
    if (id == -1)
        return -1;
    const int32_t capacity = Capacity();
    if (m_lastHit >= 0 && m_lastHit < capacity && m_slots[static_cast<size_t>(m_lastHit)] != nullptr &&
        m_slots[static_cast<size_t>(m_lastHit)]->Id() == id)
        return m_lastHit;
    for (int32_t i = 0; i < capacity; ++i) {
        const CViewCamera* camera = m_slots[static_cast<size_t>(i)].get();
        if (camera != nullptr && camera->Id() == id) {
            m_lastHit = i;
            return i;
        }
    }
    return -1;
}

int32_t CCameraRegistry::IndexOfId(int32_t id) { return SlotOf(id); }

CViewCamera* CCameraRegistry::FindById(int32_t id)
{
    const int32_t capacity = Capacity();
    auto lastHit = [&]() -> CViewCamera* {
        if (m_lastHit < 0 || m_lastHit >= capacity)
            return nullptr;
        CViewCamera* camera = m_slots[static_cast<size_t>(m_lastHit)].get();
        return camera != nullptr && camera->Id() == id ? camera : nullptr;
    };
    if (CViewCamera* camera = lastHit())
        return camera;
    for (CViewCamera* camera : m_roomCameras) {
        if (camera != nullptr && camera->Id() == id)
            return camera;
    }
    if (id == -1)
        return nullptr;
    const int32_t slot = SlotOf(id);
    return slot >= 0 ? m_slots[static_cast<size_t>(slot)].get() : nullptr;
}

void CCameraRegistry::Place(std::unique_ptr<CViewCamera> camera)
{
    const int32_t capacity = Capacity();
    int32_t slot = -1;
    for (int32_t i = std::max(0, m_searchStart); i < capacity; ++i) {
        if (m_slots[static_cast<size_t>(i)] == nullptr) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        slot = capacity;
        m_slots.resize(static_cast<size_t>(std::max(1, capacity * 2)));
    }
    camera->SetId(slot);
    m_slots[static_cast<size_t>(slot)] = std::move(camera);
    m_lastHit = slot;
}

CViewCamera* CCameraRegistry::Create()
{
    Place(std::make_unique<CViewCamera>());
    return m_slots[static_cast<size_t>(m_lastHit)].get();
}

CViewCamera* CCameraRegistry::CreateFromRoomView(const RoomView& view)
{
    CViewCamera* camera = Create();
    camera->SetViewX(view.xview);
    camera->SetViewY(view.yview);
    camera->SetViewWidth(view.wview);
    camera->SetViewHeight(view.hview);
    camera->SetSpeed(static_cast<float>(view.hspeed), static_cast<float>(view.vspeed));
    camera->SetBorder(static_cast<float>(view.hborder), static_cast<float>(view.vborder));
    camera->SetTarget(view.object);
    camera->SetViewAngle(0.0f);
    camera->BuildOrthoFromRect(view.xview + view.wview * 0.5f, view.yview + view.hview * 0.5f);
    return camera;
}

CViewCamera* CCameraRegistry::DuplicateById(int32_t id)
{
    CViewCamera* source = FindById(id);
    if (source == nullptr)
        return nullptr;
    CViewCamera* copy = Create();
    copy->SetViewX(source->ViewX());
    copy->SetViewY(source->ViewY());
    copy->SetViewWidth(source->ViewWidth());
    copy->SetViewHeight(source->ViewHeight());
    copy->SetSpeed(source->SpeedX(), source->SpeedY());
    copy->SetBorder(source->BorderX(), source->BorderY());
    copy->SetViewAngle(source->ViewAngle());
    copy->SetTarget(source->Target());
    copy->SetBeginScript(source->BeginScript());
    copy->SetEndScript(source->EndScript());
    copy->SetUpdateScript(source->UpdateScript());
    Matrix matrix;
    source->ViewMatrix(&matrix);
    copy->LoadViewMatrix(matrix);
    source->ProjMatrix(&matrix);
    copy->LoadProjMatrix(matrix);
    copy->SetDuplicated(true);
    copy->SetKept(source->IsKept());
    return copy;
}

void CCameraRegistry::Destroy(int32_t id)
{
    const int32_t slot = SlotOf(id);
    if (slot < 0)
        return;
    std::unique_ptr<CViewCamera> camera = std::move(m_slots[static_cast<size_t>(slot)]);
    if (m_active == camera.get())
        m_active = nullptr;
    if (m_fallback == camera.get())
        m_fallback = nullptr;
    for (CViewCamera*& entry : m_roomCameras) {
        if (entry == camera.get())
            entry = nullptr;
    }
    if (g_CameraForgetHook != nullptr)
        g_CameraForgetHook(id);
    camera->Release();
    camera.reset();
    if (m_lastHit == slot)
        m_lastHit = -1;
    RefreshRoomCameras();
}

void CCameraRegistry::SetActiveById(int32_t id) { m_active = id == -1 ? nullptr : FindById(id); }

CViewCamera* CCameraRegistry::FallbackCamera()
{
    if (m_fallback == nullptr)
        m_fallback = Create();
    return m_fallback;
}

CViewCamera* CCameraRegistry::RoomCamera(int32_t entry) const
{
    return entry >= 0 && entry < kRoomCameraEntries ? m_roomCameras[static_cast<size_t>(entry)] : nullptr;
}

int32_t CCameraRegistry::Count() const
{
    int32_t count = 0;
    for (const std::unique_ptr<CViewCamera>& camera : m_slots)
        count += camera != nullptr ? 1 : 0;
    return count;
}

void CCameraRegistry::RefreshRoomCameras()
{
    if (g_CurrentRoom == nullptr)
        return;
    auto lookUp = [this](int32_t id) -> CViewCamera* {
        const int32_t slot = SlotOf(id);
        return slot >= 0 ? m_slots[static_cast<size_t>(slot)].get() : nullptr;
    };
    m_roomCameras[0] = lookUp(m_defaultCameraId);
    for (int32_t i = 0; i < kRoomViewCount; ++i)
        m_roomCameras[static_cast<size_t>(i) + 1] = lookUp(g_CurrentRoom->m_views[static_cast<size_t>(i)].cameraID);
}

void CCameraRegistry::RoomStart()
{
    if (m_scriptInstance == nullptr) {
        m_scriptInstance = CInstance_Create(0.0f, 0.0f, 0, g_InternalObjectIndex, false);
        GC_SetAuxiliaryInstance(GC_AUX_CAMERA_SCRIPTS, m_scriptInstance);
    }
    RefreshRoomCameras();
}

void CCameraRegistry::RoomEnd()
{
    // With the collector on, it frees the instance once nothing holds it.
    GC_SetAuxiliaryInstance(GC_AUX_CAMERA_SCRIPTS, nullptr);
    if (m_scriptInstance != nullptr && !g_GCEnabled)
        KZObjectBase_FreeOrRecycle(m_scriptInstance, false);
    m_scriptInstance = nullptr;
    for (int32_t i = std::max(0, m_searchStart); i < Capacity(); ++i) {
        const CViewCamera* camera = m_slots[static_cast<size_t>(i)].get();
        if (camera != nullptr && camera->IsDuplicated() && !camera->IsKept())
            Destroy(camera->Id());
    }
    m_roomCameras.fill(nullptr);
}

void CCameraRegistry::Reset()
{
    for (std::unique_ptr<CViewCamera>& camera : m_slots) {
        if (camera != nullptr && g_CameraForgetHook != nullptr)
            g_CameraForgetHook(camera->Id());
        camera.reset();
    }
    m_active = nullptr;
    if (m_scriptInstance != nullptr)
        GC_SetAuxiliaryInstance(GC_AUX_CAMERA_SCRIPTS, nullptr);
    m_scriptInstance = nullptr;
    m_lastHit = -1;
    m_fallback = nullptr;
    m_searchStart = 0;
    m_roomCameras.fill(nullptr);
}

void CCameraRegistry::InsertAt(std::unique_ptr<CViewCamera> camera, int32_t id)
{
    if (camera == nullptr)
        return;
    if (id == -1) {
        Place(std::move(camera));
        return;
    }
    if (id < 0)
        return;
    const int32_t capacity = Capacity();
    if (id >= capacity) {
        const int64_t doubled = static_cast<int64_t>(capacity) * 2;
        const int64_t grown = id >= doubled ? static_cast<int64_t>(id) + 16 : doubled;
        m_slots.resize(static_cast<size_t>(grown));
    }
    if (m_slots[static_cast<size_t>(id)] != nullptr)
        Destroy(m_slots[static_cast<size_t>(id)]->Id());
    camera->SetId(id);
    m_slots[static_cast<size_t>(id)] = std::move(camera);
}

bool Camera_ViewMatrices(int32_t cameraId, Matrix* viewProjection, Matrix* inverseViewProjection)
{
    CViewCamera* camera = g_CameraRegistry.FindById(cameraId);
    if (camera == nullptr)
        return false;
    if (camera->IsViewFromRect())
        camera->RebuildFromRect();
    if (viewProjection != nullptr)
        camera->ViewProjMatrix(viewProjection);
    if (inverseViewProjection != nullptr)
        camera->InverseViewProjMatrix(inverseViewProjection);
    return true;
}

// ---------------------------------------------------------------------------
// Saved state

void CCameraRegistry::Serialize(IBuffer* buffer) const
{
    SaveWriter writer(buffer);
    Serialize(writer);
}

void CCameraRegistry::Serialize(SaveWriter& w) const
{
    w.S32(Capacity());
    for (const std::unique_ptr<CViewCamera>& camera : m_slots) {
        w.S32(camera != nullptr ? 1 : 0);
        if (camera != nullptr)
            camera->Serialize(w);
    }
}

bool CCameraRegistry::ReadSaved(SaveReader& r, SavedCameras* out)
{
    int32_t count = 0;
    if (!r.Count(&count, kSavedSlotLeastBytes, "camera slot count"))
        return false;
    out->capacity = count;
    for (int32_t i = 0; i < count; ++i) {
        int32_t present = 0;
        if (!r.S32(&present))
            return false;
        if (present == 0)
            continue;
        if (r.Remaining() < kSavedCameraBytes - 4)
            return r.Fail("camera record in slot " + std::to_string(i) + " runs past the end");
        auto camera = std::make_unique<CViewCamera>();
        int32_t id = -1;
        if (!camera->Deserialize(r, &id))
            return false;
        // An id is a slot of this table: anything else would let the file
        // choose how much to allocate.
        if (id < 0 || id >= count)
            return r.Fail("camera id " + std::to_string(id) + " outside the " + std::to_string(count) + " slots");
        out->cameras.emplace_back(id, std::move(camera));
    }
    return true;
}

void CCameraRegistry::ApplySaved(SavedCameras& saved)
{
    for (std::unique_ptr<CViewCamera>& camera : m_slots) {
        if (camera != nullptr)
            Destroy(camera->Id());
    }
    for (auto& [id, camera] : saved.cameras)
        InsertAt(std::move(camera), id);
    saved.cameras.clear();
}

bool CCameraRegistry::Deserialize(IBuffer* buffer)
{
    SaveReader reader(buffer);
    SavedCameras saved;
    if (!ReadSaved(reader, &saved))
        return false;
    ApplySaved(saved);
    return true;
}
