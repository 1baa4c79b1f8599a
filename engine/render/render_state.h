// The render state manager: 36 numbered render states and 10 sampler states
// on each of 8 stages, kept as the wanted (current) and the last handed-on
// (applied) values with dirty masks, the GPU state stack of 32 entries, the
// device-level state block that the batch's flush fills, the state manager's
// dirty group word, and the renderer's 2D view area, cull rectangle and
// frustum. Also the texture-loader entries the step calls (least form: no
// asynchronous loads yet).
// Invariant: a dirty bit is set exactly when current != applied (until a
// flush); the stack's entries start as the defaults, never as zeroed states.
// Main thread only.
// May call: the vertex batch (flushes), GPU textures (rebinding on a pop),
// the matrices (2D view), the debug console.
#pragma once

#include <cstdint>

struct GPUTexture;

constexpr int32_t kRenderStateCount = 36;
constexpr int32_t kSamplerStateCount = 10;
constexpr int32_t kTextureStageCount = 8;
constexpr int32_t kStateStackSize = 32;

enum RenderStateId : int32_t {
    kRsZTestEnable = 1,
    kRsFillMode = 2,
    kRsZWriteEnable = 4,
    kRsAlphaTestEnable = 5,
    kRsSrcBlend = 6,
    kRsDestBlend = 7,
    kRsCullMode = 8,
    kRsZFunc = 9,
    kRsAlphaRef = 10,
    kRsAlphaFunc = 11,
    kRsBlendEnable = 12,
    kRsFogEnable = 13,
    kRsFogColour = 15,
    kRsFogStart = 17,
    kRsFogEnd = 18,
    kRsLighting = 21,
    kRsColourWriteMask = 24,
    kRsStencilEnable = 25,
    kRsStencilFail = 26,
    kRsStencilDepthFail = 27,
    kRsStencilPass = 28,
    kRsStencilFunc = 29,
    kRsStencilRef = 30,
    kRsStencilReadMask = 31,
    kRsStencilWriteMask = 32,
    kRsSepAlphaEnable = 33,
    kRsSrcBlendAlpha = 34,
    kRsDestBlendAlpha = 35,
};

enum SamplerStateId : int32_t {
    kSsMagFilter = 0,
    kSsMinFilter = 1,
    kSsAddressU = 2,
    kSsAddressV = 3,
    kSsMipFilter = 4,
    kSsMinMip = 5,
    kSsMaxMip = 6,
    kSsMipBias = 7,
    kSsMaxAniso = 8,
    kSsMipEnable = 9,
};

// The state manager's group word bits.
enum StateGroup : uint32_t {
    kGroupTransformConstants = 1u << 0,
    kGroupBlend = 1u << 1,
    kGroupDepthStencil = 1u << 2,
    kGroupRasterizer = 1u << 3,
    kGroupSampler0 = 1u << 4,  // stages 0..7: bits 4..11
    kGroupPixelMaterial = 1u << 12,
    kGroupVertexMaterial = 1u << 13,
    kGroupLightingConstants = 1u << 14,
};
constexpr uint32_t kGroupAllSamplers = 0xFFu << 4;
constexpr uint32_t kGroupAllDevice = 0x3FFEu;  // bits 1..13

// Float states are stored as their bit patterns.
uint32_t FloatBits(float value);
float BitsFloat(uint32_t bits);

struct RenderStateSet {
    uint32_t render[kRenderStateCount];
    uint32_t sampler[kTextureStageCount][kSamplerStateCount];
    GPUTexture* textures[kTextureStageCount];
};

class RenderStateManager {
public:
    RenderStateManager();
    // Ids outside 0..35 are ignored.
    void SetState(int32_t id, uint32_t value);
    uint32_t GetState(int32_t id) const;
    uint32_t GetAppliedState(int32_t id) const;
    void SetSamplerState(int32_t stage, int32_t id, uint32_t value);
    uint32_t GetSamplerState(int32_t stage, int32_t id) const;
    uint32_t GetAppliedSamplerState(int32_t stage, int32_t id) const;
    void SetBoundTexture(int32_t stage, GPUTexture* texture);
    GPUTexture* GetBoundTexture(int32_t stage) const;
    void ForgetTexture(GPUTexture* texture);
    void SetDefaults();
    void FlushDirty();
    void Flush();
    void PushState();
    void PopState(bool rebind);
    uint32_t PeekPrevState(int32_t id) const;
    int32_t Depth() const { return m_depth; }
    // Non-zero while any render or sampler state is dirty.
    uint64_t AnyDirty() const { return m_anyDirty; }
    // Marks sampler state bit (stage, id) dirty (a texture bound on a stage that had none).
    void MarkSamplerDirty(int32_t stage, int32_t id);

private:
    void UpdateAnyDirty();
    uint64_t m_renderDirty = 0;
    uint64_t m_samplerDirty[2] = {};
    uint64_t m_anyDirty = 0;
    RenderStateSet m_applied{};
    RenderStateSet m_current{};
    RenderStateSet m_stack[kStateStackSize]{};
    int32_t m_depth = 0;
};

extern RenderStateManager g_RenderStates;

// What the device receives, as the batch's flush hands it on.
struct DeviceStateBlock {
    uint32_t srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, colourWriteMask;
    uint32_t blendEnable;
    uint32_t zTestEnable, zFunc, zWriteEnable;
    uint32_t lighting;
    uint32_t cullMode, fillMode;
    uint32_t sampler[9][kTextureStageCount];
    uint32_t alphaTestEnable, alphaRef;
    uint32_t fogEnable, fogColour;
    float fogStart, fogEnd;
    uint32_t stencilEnable, stencilRef, stencilReadMask, stencilWriteMask, stencilFunc, stencilFail,
        stencilDepthFail, stencilPass;
};

extern DeviceStateBlock g_DeviceStates;
void DeviceStates_SetDefaults();
void DeviceStates_SetState(int32_t id, uint32_t value);
void DeviceStates_SetSamplerState(int32_t stage, int32_t id, uint32_t value);
void DeviceStates_Save();
void DeviceStates_Restore();

// The state manager's dirty group word (state_apply.cpp turns it into GL).
uint32_t StateManager_Groups();
void StateManager_MarkDirty(uint32_t groups);
void StateManager_SetGroups(uint32_t groups);

void Graphics_SetTextureFiltering(bool on);
bool Graphics_GetTextureFiltering();
void Graphics_SetBlendMode(int32_t mode);
void Graphics_SetLighting(bool flag);

// The renderer's 2D view.
struct ViewArea {
    float x, y, width, height, angle;
};
struct CullRectangle {
    float left, top, right, bottom;
};
void Graphics_SetView2D(float x, float y, float width, float height, float angle);
void View_SetCullBounds(float x, float y, float width, float height, float angle);
ViewArea View_GetArea();
void View_SetArea(const ViewArea& area);
CullRectangle View_GetCullRect();
// The room drawing and the GUI pass set the rectangle they draw in.
void View_SetCullRect(const CullRectangle& rect);
// The six planes (left, right, top, bottom, near, far) of four floats each.
const float* View_GetFrustum();

// The step's entries.
void RenderStateManager_Flush();
void TextureLoadManager_Create();
void TextureLoadManager_Destroy();
void TextureLoadManager_FrameStep();
// Saves the current states on the GPU state stack (the game's start point).
void RenderState_Push();
int RenderState_StackDepth();
