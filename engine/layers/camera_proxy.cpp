#include "engine/layers/camera_proxy.h"

#include "engine/layers/view_camera.h"
#include "engine/runtime/gc_mark.h"
#include "engine/runtime/object_kinds.h"

Camera_GCProxy::Camera_GCProxy(CViewCamera* camera) : KZObjectBase(0, kSlotKindUnset), m_camera(camera)
{
    m_kind = OBJECT_KIND_CONTAINER;
    KZObjectBase_Register(this);
}

bool Camera_GCProxy::Mark(uint32_t* bitmap, int32_t bits)
{
    if (!KZObjectBase::Mark(bitmap, bits))
        return false;
    if (m_camera != nullptr) {
        RValue_QueueMark(m_camera->BeginScript());
        RValue_QueueMark(m_camera->EndScript());
        RValue_QueueMark(m_camera->UpdateScript());
    }
    return true;
}

void Camera_GCProxy::Free(bool keepSmallMap)
{
    PreFree();
    ReleaseMembers(keepSmallMap, nullptr);
    delete this;
}

void Camera_GCProxy::ThreadFree(bool keepSmallMap, GCDecrefList* list)
{
    ReleaseMembers(keepSmallMap, list);
    delete this;
}

Camera_GCProxy* CameraProxy_Create(CViewCamera* camera)
{
    auto* proxy = new Camera_GCProxy(camera);
    GC_AddRoot(proxy);
    return proxy;
}

void CameraProxy_Release(Camera_GCProxy* proxy)
{
    if (proxy == nullptr)
        return;
    proxy->m_camera = nullptr;
    GC_RemoveRoot(proxy);
}
