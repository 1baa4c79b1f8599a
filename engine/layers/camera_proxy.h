// The collector's view of a camera: a container object, a root while its
// camera lives, whose marking reaches the camera's three script values (so
// that method objects stored as camera scripts stay alive).
// Invariant: the camera pointer is cleared before the root is dropped, so
// a collection never follows it to a freed camera.
// May call: the object model, the collector (roots, marking).
#pragma once

#include "engine/runtime/object_base.h"

class CViewCamera;

class Camera_GCProxy : public KZObjectBase {
public:
    explicit Camera_GCProxy(CViewCamera* camera);
    bool Mark(uint32_t* bitmap, int32_t bits) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDecrefList* list) override;

    CViewCamera* m_camera;
};

// A rooted proxy for the camera.
Camera_GCProxy* CameraProxy_Create(CViewCamera* camera);
// Forgets the camera and drops the root; the collector frees the proxy.
void CameraProxy_Release(Camera_GCProxy* proxy);
