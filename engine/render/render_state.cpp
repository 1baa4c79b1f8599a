#include "engine/render/render_state.h"

#include "engine/platform/console.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/matrix.h"
#include "engine/render/vertex_batch.h"

#include <cmath>
#include <cstring>

RenderStateManager g_RenderStates;
DeviceStateBlock g_DeviceStates{};

namespace {

DeviceStateBlock g_savedDeviceStates{};
uint32_t g_groups = 0;
ViewArea g_viewArea{0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
CullRectangle g_cullRect{};
float g_frustum[24] = {};

constexpr uint32_t kNoDefault = 0xDEADBEEF;  // id 0 keeps its applied value

uint32_t RenderDefault(int32_t id)
{
    switch (id) {
    case 0: return kNoDefault;
    case 2: return 3;
    case 3: return 2;
    case 4: return 1;
    case 6: return 5;
    case 7: return 6;
    case 9: return 4;
    case 11: return 5;
    case 12: return 1;
    case 16: return 1;
    case 17: return FloatBits(0.0f);
    case 18: return FloatBits(1.0f);
    case 23: return 3;
    case 24: return 15;
    case 26: case 27: case 28: return 1;
    case 29: return 8;
    case 31: case 32: return 0xFFFFFFFFu;
    case 34: return 5;
    case 35: return 6;
    default: return 0;
    }
}

uint32_t SamplerDefault(int32_t id)
{
    static const uint32_t kSamplerDefaults[kSamplerStateCount] = {
        1, 1, 1, 1, 1, FloatBits(0.0f), FloatBits(16.0f), FloatBits(0.0f), 16, 2};
    return kSamplerDefaults[id];
}

void FillDefaults(RenderStateSet* set)
{
    for (int32_t id = 0; id < kRenderStateCount; ++id) {
        const uint32_t value = RenderDefault(id);
        set->render[id] = value == kNoDefault ? 0 : value;
    }
    for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
        for (int32_t id = 0; id < kSamplerStateCount; ++id)
            set->sampler[stage][id] = SamplerDefault(id);
        set->textures[stage] = nullptr;
    }
}

bool ValidSampler(int32_t stage, int32_t id)
{
    return stage >= 0 && stage < kTextureStageCount && id >= 0 && id < kSamplerStateCount;
}

int32_t SamplerBit(int32_t stage, int32_t id) { return stage * kSamplerStateCount + id; }

} // namespace

uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

RenderStateManager::RenderStateManager()
{
    FillDefaults(&m_applied);
    FillDefaults(&m_current);
    for (RenderStateSet& entry : m_stack)
        FillDefaults(&entry);
}

void RenderStateManager::UpdateAnyDirty()
{
    m_anyDirty = m_renderDirty | ((m_samplerDirty[0] | m_samplerDirty[1]) != 0 ? 1u : 0u);
}

void RenderStateManager::SetState(int32_t id, uint32_t value)
{
    if (id < 0 || id >= kRenderStateCount || m_current.render[id] == value)
        return;
    m_current.render[id] = value;
    const uint64_t bit = uint64_t{1} << id;
    if (value != m_applied.render[id])
        m_renderDirty |= bit;
    else
        m_renderDirty &= ~bit;
    UpdateAnyDirty();
}

uint32_t RenderStateManager::GetState(int32_t id) const
{
    return id >= 0 && id < kRenderStateCount ? m_current.render[id] : 0;
}

uint32_t RenderStateManager::GetAppliedState(int32_t id) const
{
    return id >= 0 && id < kRenderStateCount ? m_applied.render[id] : 0;
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t id, uint32_t value)
{
    if (!ValidSampler(stage, id) || m_current.sampler[stage][id] == value)
        return;
    m_current.sampler[stage][id] = value;
    const int32_t bit = SamplerBit(stage, id);
    const uint64_t mask = uint64_t{1} << (bit & 63);
    if (value != m_applied.sampler[stage][id])
        m_samplerDirty[bit >> 6] |= mask;
    else
        m_samplerDirty[bit >> 6] &= ~mask;
    UpdateAnyDirty();
}

void RenderStateManager::MarkSamplerDirty(int32_t stage, int32_t id)
{
    if (!ValidSampler(stage, id))
        return;
    const int32_t bit = SamplerBit(stage, id);
    m_samplerDirty[bit >> 6] |= uint64_t{1} << (bit & 63);
    UpdateAnyDirty();
}

uint32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t id) const
{
    return ValidSampler(stage, id) ? m_current.sampler[stage][id] : 0;
}

uint32_t RenderStateManager::GetAppliedSamplerState(int32_t stage, int32_t id) const
{
    return ValidSampler(stage, id) ? m_applied.sampler[stage][id] : 0;
}

void RenderStateManager::SetBoundTexture(int32_t stage, GPUTexture* texture)
{
    if (stage >= 0 && stage < kTextureStageCount)
        m_applied.textures[stage] = texture;
}

GPUTexture* RenderStateManager::GetBoundTexture(int32_t stage) const
{
    return stage >= 0 && stage < kTextureStageCount ? m_applied.textures[stage] : nullptr;
}

void RenderStateManager::ForgetTexture(GPUTexture* texture)
{
    for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
        if (m_applied.textures[stage] == texture)
            m_applied.textures[stage] = nullptr;
        for (int32_t level = 0; level < m_depth; ++level) {
            if (m_stack[level].textures[stage] == texture)
                m_stack[level].textures[stage] = nullptr;
        }
    }
}

void RenderStateManager::SetDefaults()
{
    for (int32_t id = 0; id < kRenderStateCount; ++id) {
        const uint32_t value = RenderDefault(id);
        if (value == kNoDefault) {
            m_current.render[id] = m_applied.render[id];
            continue;
        }
        m_current.render[id] = m_applied.render[id] = value;
    }
    for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
        for (int32_t id = 0; id < kSamplerStateCount; ++id)
            m_current.sampler[stage][id] = m_applied.sampler[stage][id] = SamplerDefault(id);
        m_current.textures[stage] = m_applied.textures[stage] = nullptr;
    }
    m_renderDirty = (uint64_t{1} << kRenderStateCount) - 1;
    m_samplerDirty[0] = ~uint64_t{0};
    m_samplerDirty[1] = (uint64_t{1} << (kTextureStageCount * kSamplerStateCount - 64)) - 1;
    UpdateAnyDirty();
}

void RenderStateManager::FlushDirty()
{
    for (int32_t id = 0; id < kRenderStateCount; ++id) {
        if ((m_renderDirty >> id) & 1) {
            DeviceStates_SetState(id, m_current.render[id]);
            m_applied.render[id] = m_current.render[id];
        }
    }
    for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
        for (int32_t id = 0; id < kSamplerStateCount; ++id) {
            const int32_t bit = SamplerBit(stage, id);
            if ((m_samplerDirty[bit >> 6] >> (bit & 63)) & 1) {
                DeviceStates_SetSamplerState(stage, id, m_current.sampler[stage][id]);
                m_applied.sampler[stage][id] = m_current.sampler[stage][id];
            }
        }
    }
    m_renderDirty = 0;
    m_samplerDirty[0] = m_samplerDirty[1] = 0;
    m_anyDirty = 0;
}

void RenderStateManager::Flush()
{
    m_renderDirty = (uint64_t{1} << kRenderStateCount) - 1;
    m_samplerDirty[0] = ~uint64_t{0};
    m_samplerDirty[1] = (uint64_t{1} << (kTextureStageCount * kSamplerStateCount - 64)) - 1;
    FlushDirty();
}

void RenderStateManager::PushState()
{
    RenderStateSet& entry = m_stack[m_depth];
    std::memcpy(entry.render, m_current.render, sizeof entry.render);
    std::memcpy(entry.sampler, m_current.sampler, sizeof entry.sampler);
    std::memcpy(entry.textures, m_applied.textures, sizeof entry.textures);
    if (m_depth < kStateStackSize - 1)
        ++m_depth;
    else
        DebugConsole->Output("GPU state stack has run out of space\n");
}

void RenderStateManager::PopState(bool rebind)
{
    if (m_depth < 1)
        DebugConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    else
        --m_depth;
    const RenderStateSet& entry = m_stack[m_depth];
    for (int32_t id = 0; id < kRenderStateCount; ++id) {
        if (entry.render[id] != m_current.render[id])
            SetState(id, entry.render[id]);
    }
    for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
        for (int32_t id = 0; id < kSamplerStateCount; ++id) {
            if (entry.sampler[stage][id] != m_current.sampler[stage][id])
                SetSamplerState(stage, id, entry.sampler[stage][id]);
        }
    }
    if (rebind) {
        VertexBatch_Flush();
        for (int32_t stage = 0; stage < kTextureStageCount; ++stage)
            Graphics_SetTexture(stage, entry.textures[stage]);
    }
}

uint32_t RenderStateManager::PeekPrevState(int32_t id) const
{
    if (m_depth < 1) {
        DebugConsole->Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    return id >= 0 && id < kRenderStateCount ? m_stack[m_depth - 1].render[id] : 0;
}

void DeviceStates_SetDefaults()
{
    g_groups |= kGroupAllDevice;
    g_DeviceStates.srcBlend = 2;
    g_DeviceStates.destBlend = 1;
    g_DeviceStates.srcBlendAlpha = 2;
    g_DeviceStates.destBlendAlpha = 1;
    g_DeviceStates.cullMode = 0;
    g_DeviceStates.lighting = 1;
    g_DeviceStates.blendEnable = 0;
    g_DeviceStates.zTestEnable = 1;
    g_DeviceStates.fillMode = 3;
}

void DeviceStates_SetState(int32_t id, uint32_t value)
{
    DeviceStateBlock& b = g_DeviceStates;
    uint32_t group = 0;
    switch (id) {
    case kRsSrcBlend: b.srcBlend = value; group = kGroupBlend; break;
    case kRsDestBlend: b.destBlend = value; group = kGroupBlend; break;
    case kRsBlendEnable: b.blendEnable = value; group = kGroupBlend; break;
    case kRsColourWriteMask: b.colourWriteMask = value; group = kGroupBlend; break;
    case kRsSrcBlendAlpha: b.srcBlendAlpha = value; group = kGroupBlend; break;
    case kRsDestBlendAlpha: b.destBlendAlpha = value; group = kGroupBlend; break;
    case kRsZTestEnable: b.zTestEnable = value; group = kGroupDepthStencil; break;
    case kRsZWriteEnable: b.zWriteEnable = value; group = kGroupDepthStencil; break;
    case kRsZFunc: b.zFunc = value; group = kGroupDepthStencil; break;
    case kRsStencilEnable: b.stencilEnable = value; group = kGroupDepthStencil; break;
    case kRsStencilFail: b.stencilFail = value; group = kGroupDepthStencil; break;
    case kRsStencilDepthFail: b.stencilDepthFail = value; group = kGroupDepthStencil; break;
    case kRsStencilPass: b.stencilPass = value; group = kGroupDepthStencil; break;
    case kRsStencilFunc: b.stencilFunc = value; group = kGroupDepthStencil; break;
    case kRsStencilRef: b.stencilRef = value; group = kGroupDepthStencil; break;
    case kRsStencilReadMask: b.stencilReadMask = value; group = kGroupDepthStencil; break;
    case kRsStencilWriteMask: b.stencilWriteMask = value; group = kGroupDepthStencil; break;
    case kRsFillMode: b.fillMode = value; group = kGroupRasterizer; break;
    case kRsCullMode: b.cullMode = value; group = kGroupRasterizer; break;
    case kRsAlphaTestEnable: b.alphaTestEnable = value; group = kGroupPixelMaterial; break;
    case kRsAlphaRef: b.alphaRef = value; group = kGroupPixelMaterial; break;
    case kRsFogColour: b.fogColour = value; group = kGroupPixelMaterial; break;
    case kRsFogStart: b.fogStart = BitsFloat(value); group = kGroupVertexMaterial; break;
    case kRsFogEnd: b.fogEnd = BitsFloat(value); group = kGroupVertexMaterial; break;
    case kRsLighting: b.lighting = value; group = kGroupVertexMaterial; break;
    case kRsFogEnable: b.fogEnable = value; group = kGroupVertexMaterial | kGroupPixelMaterial; break;
    default: return;
    }
    g_groups |= group;
}

void DeviceStates_SetSamplerState(int32_t stage, int32_t id, uint32_t value)
{
    if (stage < 0 || stage >= kTextureStageCount || id < 0 || id > kSsMaxAniso)
        return;
    g_DeviceStates.sampler[id][stage] = value;
    if (g_RenderStates.GetBoundTexture(stage) != nullptr)
        g_groups |= kGroupSampler0 << stage;
}

void DeviceStates_Save() { g_savedDeviceStates = g_DeviceStates; }

void DeviceStates_Restore()
{
    g_DeviceStates = g_savedDeviceStates;
    g_groups |= kGroupAllDevice;
}

uint32_t StateManager_Groups() { return g_groups; }
void StateManager_MarkDirty(uint32_t groups) { g_groups |= groups; }
void StateManager_SetGroups(uint32_t groups) { g_groups = groups; }

void Graphics_SetTextureFiltering(bool on)
{
    for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
        g_RenderStates.SetSamplerState(stage, kSsMagFilter, on ? 1 : 0);
        g_RenderStates.SetSamplerState(stage, kSsMinFilter, on ? 1 : 0);
    }
}

bool Graphics_GetTextureFiltering() { return g_RenderStates.GetSamplerState(0, kSsMagFilter) == 1; }

void Graphics_SetBlendMode(int32_t mode)
{
    uint32_t source = 5;
    uint32_t destination = 6;
    switch (mode) {
    case 1: destination = 2; break;
    case 2: destination = 4; break;
    case 3: source = 1; destination = 4; break;
    default: break;
    }
    g_RenderStates.SetState(kRsSrcBlend, source);
    g_RenderStates.SetState(kRsDestBlend, destination);
    g_RenderStates.SetState(kRsSrcBlendAlpha, source);
    g_RenderStates.SetState(kRsDestBlendAlpha, destination);
}

void Graphics_SetLighting(bool flag) { g_RenderStates.SetState(kRsLighting, flag ? 1 : 0); }

void Graphics_SetView2D(float x, float y, float width, float height, float angle)
{
    g_viewArea = ViewArea{x, y, width, height, angle};
    View_SetCullBounds(x, y, width, height, angle);
    const float eye[3] = {x + width / 2.0f, y + height / 2.0f, -16000.0f};
    const float target[3] = {x + width / 2.0f, y + height / 2.0f, 0.0f};
    const float radians = -angle * 0.017453292f;
    const float up[3] = {std::sin(radians), std::cos(radians), 0.0f};
    Matrix view;
    Matrix_BuildLookAt(&view, eye, target, up);
    Matrix projection;
    Matrix_BuildOrtho(&projection, width, -height, 1.0f, 32000.0f);
    Matrix_SetWorldViewProj(nullptr, &view, &projection);
}

void View_SetCullBounds(float x, float y, float width, float height, float angle)
{
    if (std::fabs(angle) < 0.001f) {
        g_cullRect = CullRectangle{x - 0.999f, y - 0.999f, x + width + 0.999f, y + height + 0.999f};
        return;
    }
    const float r = angle * 0.017453292f;
    const float s = std::fabs(std::sin(r));
    const float c = std::fabs(std::cos(r));
    const float w = c * width + s * height;
    const float h = s * width + c * height;
    g_cullRect = CullRectangle{x + (width - w) / 2.0f, y + (height - h) / 2.0f, x + (width + w) / 2.0f,
                               y + (height + h) / 2.0f};
}

ViewArea View_GetArea() { return g_viewArea; }
void View_SetArea(const ViewArea& area) { g_viewArea = area; }
CullRectangle View_GetCullRect() { return g_cullRect; }
void View_SetCullRect(const CullRectangle& rect) { g_cullRect = rect; }

const float* View_GetFrustum()
{
    if (!Matrix_ViewProjectionChanged())
        return g_frustum;
    Matrix view;
    Matrix projection;
    Matrix_Get(kMatrixView, &view);
    Matrix_Get(kMatrixProjection, &projection);
    Matrix m;
    Matrix_Multiply(&m, view, projection);
    auto column = [&m](int c, float out[4]) {
        for (int row = 0; row < 4; ++row)
            out[row] = m.m[row * 4 + c];
    };
    float c0[4], c1[4], c2[4], c3[4];
    column(0, c0);
    column(1, c1);
    column(2, c2);
    column(3, c3);
    for (int i = 0; i < 4; ++i) {
        g_frustum[0 + i] = c3[i] + c0[i];
        g_frustum[4 + i] = c3[i] - c0[i];
        g_frustum[8 + i] = c3[i] - c1[i];
        g_frustum[12 + i] = c3[i] + c1[i];
        g_frustum[16 + i] = c2[i];
        g_frustum[20 + i] = c3[i] - c2[i];
    }
    for (int plane = 0; plane < 6; ++plane) {
        float* p = &g_frustum[plane * 4];
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length > 0.0f) {
            for (int i = 0; i < 4; ++i)
                p[i] /= length;
        }
    }
    Matrix_ClearViewProjectionChanged();
    return g_frustum;
}

void RenderStateManager_Flush() { g_RenderStates.Flush(); }
void TextureLoadManager_Create() {}
void TextureLoadManager_Destroy() {}
void TextureLoadManager_FrameStep() {}

void RenderState_Push() { g_RenderStates.PushState(); }
int RenderState_StackDepth() { return g_RenderStates.Depth(); }
