// One camera: a view rectangle in room space with an angle, the view and
// projection matrices built from it (and their product and inverses), the
// follow rules of a classic view (target, borders, speed limit) and three
// optional scripts (begin, end, update). Cameras live in the registry
// (camera_registry.h) and are never copied by value.
// Invariant: the view-projection matrix and the three inverses always match
// the current view and projection; IsSimple2D is recomputed after every
// matrix change; the script values are owned (and kept reachable for the
// collector through the proxy once one of them is an object).
// Main thread only. May call: the renderer's matrices and 2D view, the
// instances and objects of the current room, scripts and methods, the
// collector (roots, owner stack, write barrier).
#pragma once

#include <cstdint>

#include "engine/render/matrix.h"
#include "engine/runtime/rvalue.h"

class Camera_GCProxy;
class SaveReader;
class SaveWriter;
class IBuffer;

constexpr int32_t kCameraTargetInstanceBase = 100000;

class CViewCamera {
public:
    CViewCamera();
    ~CViewCamera();
    CViewCamera(const CViewCamera&) = delete;
    CViewCamera& operator=(const CViewCamera&) = delete;

    // Rebuilds a pending rectangle, sets the renderer's view area and hands
    // it view and projection (the projection followed by a flip of y).
    void ApplyToRenderer();
    // The per-frame update: the update script, or target following; then a
    // pending rebuild.
    void FollowTarget();
    // Orthographic when projection [2][3] is exactly 0, else perspective,
    // about the rectangle's centre.
    void RebuildFromRect();
    void BuildOrthoFromRect(float centreX, float centreY);
    void BuildPerspectiveFromRect(float centreX, float centreY);
    void LoadViewMatrix(const Matrix& view);
    void LoadProjMatrix(const Matrix& projection);

    bool RunBeginScript();
    bool RunEndScript();
    // True when a script or method was run (or a script index other than
    // -1 was named while the registry's script instance exists).
    bool RunScript(const RValue* value);
    // Raise "<built-in> :: invalid script reference" for values that are
    // not scripts; a caught error stores the value all the same.
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    void SetUpdateScript(const RValue* value);
    const RValue* BeginScript() const { return &m_beginScript; }
    const RValue* EndScript() const { return &m_endScript; }
    const RValue* UpdateScript() const { return &m_updateScript; }

    // Matrices, view x, y, width, height and angle (nothing else).
    void CopyMatricesAndRect(const CViewCamera& source);

    int32_t Id() const { return m_id; }
    float ViewX() const { return m_viewX; }
    float ViewY() const { return m_viewY; }
    float ViewWidth() const { return m_viewWidth; }
    float ViewHeight() const { return m_viewHeight; }
    float ViewAngle() const { return m_angle; }
    float SpeedX() const { return m_speedX; }
    float SpeedY() const { return m_speedY; }
    float BorderX() const { return m_borderX; }
    float BorderY() const { return m_borderY; }
    int32_t Target() const { return m_target; }
    bool IsSimple2D() const { return m_isSimple2D; }
    bool IsViewFromRect() const { return m_isViewFromRect; }
    bool IsDuplicated() const { return m_duplicated; }
    bool IsKept() const { return m_kept; }
    Camera_GCProxy* Proxy() const { return m_proxy; }

    // Plain writes: they leave IsViewFromRect alone.
    void SetViewX(float value) { m_viewX = value; }
    void SetViewY(float value) { m_viewY = value; }
    void SetViewWidth(float value) { m_viewWidth = value; }
    void SetViewHeight(float value) { m_viewHeight = value; }
    void SetViewAngle(float value) { m_angle = value; }
    void SetSpeed(float x, float y)
    {
        m_speedX = x;
        m_speedY = y;
    }
    void SetBorder(float x, float y)
    {
        m_borderX = x;
        m_borderY = y;
    }
    void SetTarget(int32_t target) { m_target = target; }
    // The script setters' way of asking for a rebuild at the next use.
    void MarkViewFromRect() { m_isViewFromRect = true; }
    void SetDuplicated(bool on) { m_duplicated = on; }
    void SetKept(bool on) { m_kept = on; }
    void SetId(int32_t id) { m_id = id; }

    void ProjMatrix(Matrix* out) const { *out = m_projection; }
    void ViewMatrix(Matrix* out) const { *out = m_view; }
    void ViewProjMatrix(Matrix* out) const { *out = m_viewProjection; }
    void InverseViewProjMatrix(Matrix* out) const { *out = m_inverseViewProjection; }
    const Matrix& InverseViewMatrix() const { return m_inverseView; }
    const Matrix& InverseProjMatrix() const { return m_inverseProjection; }

    // One camera record of the saved state (id, six matrices, nine floats,
    // target, three scripts as integers (-1 for a method), two flags).
    void Serialize(IBuffer* buffer) const;
    void Serialize(SaveWriter& writer) const;
    // Reads a record into this (fresh) camera; the id read goes to *id.
    // Scripts come back as reals holding the saved integers. False (the
    // reader holding the message) for a short record.
    bool Deserialize(IBuffer* buffer, int32_t* id);
    bool Deserialize(SaveReader& reader, int32_t* id);

    // Drops the proxy's link and root and releases the scripts (left
    // undefined): what destruction by the registry does first.
    void Release();

private:
    void StoreScript(RValue* slot, const RValue* value, const char* builtinName);
    void Recompute();

    Camera_GCProxy* m_proxy = nullptr;
    Matrix m_projection;
    Matrix m_view;
    Matrix m_viewProjection;
    Matrix m_inverseProjection;
    Matrix m_inverseView;
    Matrix m_inverseViewProjection;
    float m_viewX = 0.0f;
    float m_viewY = 0.0f;
    float m_viewWidth = 0.0f;
    float m_viewHeight = 0.0f;
    float m_speedX = 0.0f;
    float m_speedY = 0.0f;
    float m_borderX = 0.0f;
    float m_borderY = 0.0f;
    float m_angle = 0.0f;
    int32_t m_target = -1;
    int32_t m_id = -1;
    RValue m_beginScript;
    RValue m_endScript;
    RValue m_updateScript;
    bool m_isSimple2D = true;
    bool m_isViewFromRect = false;
    bool m_duplicated = false;
    bool m_kept = false;
};
