#include "engine/layers/view_camera.h"

#include <cmath>

#include "engine/layers/camera_proxy.h"
#include "engine/layers/camera_registry.h"
#include "engine/layers/view_rect.h"
#include "engine/platform/ibuffer.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/current_event.h"
#include "engine/vm/script_table.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/save_values.h"

namespace {

constexpr float kCameraDegreesToRadians = 0.017453292f;
constexpr float kOrthoEyeDistance = -16000.0f;
constexpr float kFarPlane = 32000.0f;

void InitNoScript(RValue* value) { RValue_InitReal(value, -1.0); }

// The script-reference check: numbers, bools, methods and script refs pass.
bool IsScriptReference(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: return true;
    case VALUE_OBJECT: return value->obj != nullptr && value->obj->IsFunction();
    case VALUE_REF: return RefValue_Type(value->i64) == kRefTypeScript;
    default: return false;
    }
}

bool AllZero(const Matrix& m, std::initializer_list<int32_t> indices)
{
    for (int32_t i : indices) {
        if (!(m.m[i] == 0.0f))
            return false;
    }
    return true;
}

// The saved form of a script: its integer, or -1 for an object (a method).
int32_t SavedScript(const RValue* value)
{
    if (RValue_GetKind(value) == VALUE_OBJECT)
        return -1;
    return KZGI32(value, 0);
}

// event_object holds the camera's id while one of its scripts runs.
class EventObjectScope {
public:
    explicit EventObjectScope(int32_t value) : m_saved(g_EventObject) { g_EventObject = value; }
    ~EventObjectScope() { g_EventObject = m_saved; }
    EventObjectScope(const EventObjectScope&) = delete;
    EventObjectScope& operator=(const EventObjectScope&) = delete;

private:
    int32_t m_saved;
};

// The first existing instance of the follow target; null when none.
CInstance* FindTargetInstance(int32_t target)
{
    if (target >= kCameraTargetInstanceBase) {
        CInstance* instance = Instance_FindById(target);
        if (instance == nullptr || (instance->m_Instflags & (kInstFlagDeleted | kInstFlagDeactivated)) != 0)
            return nullptr;
        return instance;
    }
    const CObject* object = ObjectType_Find(target);
    if (object == nullptr)
        return nullptr;
    for (const ObjectInstanceNode* node = object->instances.head; node != nullptr; node = node->next) {
        CInstance* instance = node->instance;
        if (instance == nullptr)
            return nullptr;
        if ((instance->m_Instflags & (kInstFlagDeleted | kInstFlagDeactivated)) == 0)
            return instance;
    }
    return nullptr;
}

// Where a followed view goes along one axis: inside the borders, then kept
// in the room, then held to the speed limit.
float FollowAxis(float position, float size, float border, float speed, float target, bool haveRoom, float roomSize)
{
    float next;
    if (size <= 2.0f * border)
        next = target - size / 2.0f;
    else if (position > target - border)
        next = target - border;
    else if (target + border > position + size)
        next = target + border - size;
    else
        next = position;
    next = std::max(0.0f, next);
    if (haveRoom && next + size > roomSize)
        next = roomSize - size;
    if (speed >= 0.0f) {
        if (position - next > speed)
            next = position - speed;
        if (next - position > speed)
            next = position + speed;
    }
    return next;
}

} // namespace

CViewCamera::CViewCamera()
{
    m_projection = Matrix_Identity();
    m_view = Matrix_Identity();
    m_viewProjection = Matrix_Identity();
    m_inverseProjection = Matrix_Identity();
    m_inverseView = Matrix_Identity();
    m_inverseViewProjection = Matrix_Identity();
    InitNoScript(&m_beginScript);
    InitNoScript(&m_endScript);
    InitNoScript(&m_updateScript);
}

CViewCamera::~CViewCamera() { Release(); }

void CViewCamera::Release()
{
    CameraProxy_Release(m_proxy);
    m_proxy = nullptr;
    for (RValue* script : {&m_beginScript, &m_endScript, &m_updateScript}) {
        RValue_Release(script);
        script->i64 = 0;
        script->flags = 0;
        script->kind = VALUE_UNDEFINED;
    }
}

void CViewCamera::Recompute()
{
    Matrix_Multiply(&m_viewProjection, m_view, m_projection);
    m_inverseViewProjection = m_viewProjection;
    Matrix_Invert(&m_inverseViewProjection);
    m_isSimple2D = AllZero(m_projection, {1, 2, 4, 6, 8, 9, 11}) && AllZero(m_view, {2, 6});
}

void CViewCamera::LoadViewMatrix(const Matrix& view)
{
    m_view = view;
    m_inverseView = view;
    Matrix_Invert(&m_inverseView);
    Recompute();
}

void CViewCamera::LoadProjMatrix(const Matrix& projection)
{
    m_projection = projection;
    m_inverseProjection = projection;
    Matrix_Invert(&m_inverseProjection);
    Recompute();
}

void CViewCamera::BuildOrthoFromRect(float centreX, float centreY)
{
    const float a = -m_angle * kCameraDegreesToRadians;
    const float up[3] = {std::sin(a), std::cos(a), 0.0f};
    const float eye[3] = {centreX, centreY, kOrthoEyeDistance};
    const float at[3] = {centreX, centreY, 0.0f};
    Matrix view;
    Matrix_BuildLookAt(&view, eye, at, up);
    Matrix projection;
    Matrix_BuildOrtho(&projection, m_viewWidth, m_viewHeight, 0.0f, kFarPlane);
    LoadViewMatrix(view);
    LoadProjMatrix(projection);
    m_isViewFromRect = false;
}

void CViewCamera::BuildPerspectiveFromRect(float centreX, float centreY)
{
    const float a = -m_angle * kCameraDegreesToRadians;
    const float up[3] = {std::sin(a), std::cos(a), 0.0f};
    const float eye[3] = {centreX, centreY, -m_viewWidth};
    const float at[3] = {centreX, centreY, 0.0f};
    Matrix view;
    Matrix_BuildLookAt(&view, eye, at, up);
    Matrix projection;
    Matrix_BuildPerspective(&projection, 1.0f, -m_viewHeight / m_viewWidth, 1.0f, kFarPlane);
    LoadViewMatrix(view);
    LoadProjMatrix(projection);
    m_isViewFromRect = false;
}

void CViewCamera::RebuildFromRect()
{
    const float cx = m_viewX + m_viewWidth * 0.5f;
    const float cy = m_viewY + m_viewHeight * 0.5f;
    if (m_projection.m[11] == 0.0f)
        BuildOrthoFromRect(cx, cy);
    else
        BuildPerspectiveFromRect(cx, cy);
}

void CViewCamera::ApplyToRenderer()
{
    if (m_isViewFromRect)
        RebuildFromRect();
    View_RectFromMatrices(m_view, m_projection, &m_inverseView, &m_inverseViewProjection);
    Matrix flip = Matrix_Identity();
    flip.m[5] = -1.0f;
    Matrix flipped;
    Matrix_Multiply(&flipped, m_projection, flip);
    Matrix_SetWorldViewProj(nullptr, &m_view, &flipped);
}

void CViewCamera::FollowTarget()
{
    bool found = false;
    float nx = m_viewX;
    float ny = m_viewY;
    if (!RunScript(&m_updateScript) && m_target >= 0) {
        CInstance* instance = FindTargetInstance(m_target);
        if (instance != nullptr) {
            found = true;
            if ((instance->m_Instflags & kInstFlagBBoxDirty) != 0)
                Compute_BoundingBox(instance, true);
            const float tx = std::floor(instance->i_x);
            const float ty = std::floor(instance->i_y);
            const bool haveRoom = g_CurrentRoom != nullptr;
            const float roomWidth = haveRoom ? static_cast<float>(g_CurrentRoom->m_width) : 0.0f;
            const float roomHeight = haveRoom ? static_cast<float>(g_CurrentRoom->m_height) : 0.0f;
            nx = FollowAxis(m_viewX, m_viewWidth, m_borderX, m_speedX, tx, haveRoom, roomWidth);
            ny = FollowAxis(m_viewY, m_viewHeight, m_borderY, m_speedY, ty, haveRoom, roomHeight);
        }
    }
    if (found) {
        m_viewX = nx;
        m_viewY = ny;
        const float cx = nx + m_viewWidth / 2.0f;
        const float cy = ny + m_viewHeight / 2.0f;
        if (m_projection.m[11] == 0.0f)
            BuildOrthoFromRect(cx, cy);
        else
            BuildPerspectiveFromRect(cx, cy);
    }
    if (m_isViewFromRect)
        RebuildFromRect();
}

bool CViewCamera::RunScript(const RValue* value)
{
    const uint32_t kind = RValue_GetKind(value);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET)
        return false;
    CInstance* self = g_CameraRegistry.ScriptInstance();
    if (kind == VALUE_OBJECT) {
        EventObjectScope scope(m_id);
        RValue result;
        RValue_InitUnset(&result);
        Method_CallValueOnSelf(self, &result, value, 0, nullptr);
        RValue_Release(&result);
        return true;
    }
    const int32_t script = KZGI32(value, 0);
    if (script == -1)
        return false;
    EventObjectScope scope(m_id);
    if (self != nullptr) {
        RValue result;
        RValue_InitUnset(&result);
        Script_RunById(script, self, self, 0, &result, nullptr);
        RValue_Release(&result);
    }
    return true;
}

bool CViewCamera::RunBeginScript() { return RunScript(&m_beginScript); }

bool CViewCamera::RunEndScript() { return RunScript(&m_endScript); }

void CViewCamera::StoreScript(RValue* slot, const RValue* value, const char* builtinName)
{
    if (!IsScriptReference(value))
        ReportRuntimeError("%s :: invalid script reference", builtinName);
    // Anything the collector owns (a method, or an array let through by a
    // caught error) needs the proxy that keeps it reachable.
    const uint32_t kind = RValue_GetKind(value);
    if ((kind == VALUE_OBJECT || kind == VALUE_ARRAY) && m_proxy == nullptr)
        m_proxy = CameraProxy_Create(this);
    if (m_proxy != nullptr) {
        GCOwnerScope storing(m_proxy);
        RValue_Assign(slot, value);
    } else {
        RValue_Assign(slot, value);
    }
}

void CViewCamera::SetBeginScript(const RValue* value) { StoreScript(&m_beginScript, value, "camera_set_begin_script"); }

void CViewCamera::SetEndScript(const RValue* value) { StoreScript(&m_endScript, value, "camera_set_end_script"); }

void CViewCamera::SetUpdateScript(const RValue* value)
{
    StoreScript(&m_updateScript, value, "camera_set_update_script");
}

void CViewCamera::CopyMatricesAndRect(const CViewCamera& source)
{
    m_projection = source.m_projection;
    m_view = source.m_view;
    m_viewProjection = source.m_viewProjection;
    m_inverseProjection = source.m_inverseProjection;
    m_inverseView = source.m_inverseView;
    m_inverseViewProjection = source.m_inverseViewProjection;
    m_isSimple2D = source.m_isSimple2D;
    m_viewX = source.m_viewX;
    m_viewY = source.m_viewY;
    m_viewWidth = source.m_viewWidth;
    m_viewHeight = source.m_viewHeight;
    m_angle = source.m_angle;
}

// ---------------------------------------------------------------------------
// The saved record

void CViewCamera::Serialize(IBuffer* buffer) const
{
    SaveWriter writer(buffer);
    Serialize(writer);
}

void CViewCamera::Serialize(SaveWriter& w) const
{
    w.S32(m_id);
    for (const Matrix* matrix : {&m_projection, &m_view, &m_viewProjection, &m_inverseProjection, &m_inverseView,
                                 &m_inverseViewProjection}) {
        for (float value : matrix->m)
            w.F32(value);
    }
    for (float value : {m_viewX, m_viewY, m_viewWidth, m_viewHeight, m_speedX, m_speedY, m_borderX, m_borderY, m_angle})
        w.F32(value);
    w.S32(m_target);
    w.S32(SavedScript(&m_beginScript));
    w.S32(SavedScript(&m_endScript));
    w.S32(SavedScript(&m_updateScript));
    w.S32(m_isSimple2D ? 1 : 0);
    w.S32(m_isViewFromRect ? 1 : 0);
}

bool CViewCamera::Deserialize(IBuffer* buffer, int32_t* id)
{
    SaveReader reader(buffer);
    return Deserialize(reader, id);
}

bool CViewCamera::Deserialize(SaveReader& r, int32_t* id)
{
    if (!r.S32(id))
        return false;
    for (Matrix* matrix : {&m_projection, &m_view, &m_viewProjection, &m_inverseProjection, &m_inverseView,
                           &m_inverseViewProjection}) {
        for (float& value : matrix->m) {
            if (!r.F32(&value))
                return false;
        }
    }
    for (float* value : {&m_viewX, &m_viewY, &m_viewWidth, &m_viewHeight, &m_speedX, &m_speedY, &m_borderX,
                         &m_borderY, &m_angle}) {
        if (!r.F32(value))
            return false;
    }
    if (!r.S32(&m_target))
        return false;
    for (RValue* script : {&m_beginScript, &m_endScript, &m_updateScript}) {
        int32_t saved = 0;
        if (!r.S32(&saved))
            return false;
        RValue_AssignReal(script, saved);
    }
    int32_t simple = 0;
    int32_t fromRect = 0;
    if (!r.S32(&simple) || !r.S32(&fromRect))
        return false;
    m_isSimple2D = simple != 0;
    m_isViewFromRect = fromRect != 0;
    return true;
}
