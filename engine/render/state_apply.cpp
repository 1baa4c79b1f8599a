#include "engine/render/state_apply.h"

#include "engine/render/default_shaders.h"
#include "engine/render/display.h"
#include "engine/render/matrix.h"
#include "engine/render/render_state.h"

#include <epoxy/gl.h>

#include <cfloat>
#include <cstring>

namespace {

struct ApplyObjects {
    GLuint samplers[kTextureStageCount] = {};
    GLuint blocks[4] = {};
};

ApplyObjects g_apply;

constexpr GLsizeiptr kBlockSizes[4] = {192, 16, 528, 32};

GLenum BlendFactor(uint32_t factor, bool alpha)
{
    if (alpha) {
        switch (factor) {
        case 3: factor = 5; break;
        case 4: factor = 6; break;
        case 9: factor = 7; break;
        case 10: factor = 8; break;
        default: break;
        }
    }
    switch (factor) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ZERO;
    }
}

GLenum Comparison(uint32_t value)
{
    switch (value) {
    case 1: return GL_NEVER;
    case 2: return GL_LESS;
    case 3: return GL_EQUAL;
    case 4: return GL_LEQUAL;
    case 5: return GL_GREATER;
    case 6: return GL_NOTEQUAL;
    case 7: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum StencilOp(uint32_t value)
{
    switch (value) {
    case 2: return GL_ZERO;
    case 3: return GL_REPLACE;
    case 4: return GL_INCR;
    case 5: return GL_DECR;
    case 6: return GL_INVERT;
    case 7: return GL_INCR_WRAP;
    case 8: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

void Upload(int32_t slot, const void* data)
{
    if (g_apply.blocks[slot] == 0) {
        glGenBuffers(1, &g_apply.blocks[slot]);
        glBindBuffer(GL_UNIFORM_BUFFER, g_apply.blocks[slot]);
        glBufferData(GL_UNIFORM_BUFFER, kBlockSizes[slot], nullptr, GL_DYNAMIC_DRAW);
        HResult_CheckGL("GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    }
    glBindBuffer(GL_UNIFORM_BUFFER, g_apply.blocks[slot]);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, kBlockSizes[slot], data);
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(slot), g_apply.blocks[slot]);
}

void UploadTransform()
{
    const Matrix* slots = Matrix_All();
    float data[48];
    std::memcpy(data, slots[kMatrixWorld].m, 64);
    std::memcpy(data + 16, slots[kMatrixWorldView].m, 64);
    Matrix wvp;
    Matrix_Multiply(&wvp, slots[kMatrixWorldView], slots[kMatrixProjection]);
    std::memcpy(data + 32, wvp.m, 64);
    Upload(kBlockTransform, data);
}

void UploadVertexMaterial()
{
    const DeviceStateBlock& b = g_DeviceStates;
    struct {
        int32_t lightingenable;
        int32_t fogenable;
        float fogstart;
        float rcpfogrange;
    } data{b.lighting != 0 ? 1 : 0, b.fogEnable != 0 ? 1 : 0, b.fogStart,
           b.fogEnd - b.fogStart > 0.0f ? 1.0f / (b.fogEnd - b.fogStart) : 1.0f};
    Upload(kBlockVertexMaterial, &data);
}

void UploadLighting()
{
    float data[132] = {};
    const float* ambient = Light_GetAmbient();
    std::memcpy(data, ambient, 16);
    const RendererLight* lights = Light_GetAll();
    for (int32_t i = 0; i < kLightCount; ++i) {
        for (int32_t kind = 0; kind < 2; ++kind) {
            float* record = data + 4 + kind * 64 + i * 8;
            const RendererLight& light = lights[i];
            if (light.enabled && light.kind == kind) {
                std::memcpy(record, light.vector, 12);
                record[3] = light.range;
                std::memcpy(record + 4, light.colour, 16);
            } else {
                record[0] = 0.0f;
                record[1] = 1.0f;
                record[2] = 0.0f;
                record[3] = 1.0f;
            }
        }
    }
    Upload(kBlockLighting, data);
}

void UploadPixelMaterial()
{
    const DeviceStateBlock& b = g_DeviceStates;
    struct {
        int32_t fogenable;
        float fogcol[3];
        int32_t alphatestenable;
        float alpharef;
        float pad[2];
    } data{b.fogEnable != 0 ? 1 : 0,
           {static_cast<float>(b.fogColour & 0xFF) / 255.0f, static_cast<float>((b.fogColour >> 8) & 0xFF) / 255.0f,
            static_cast<float>((b.fogColour >> 16) & 0xFF) / 255.0f},
           b.alphaTestEnable != 0 ? 1 : 0,
           static_cast<float>(b.alphaRef) / 255.0f,
           {0.0f, 0.0f}};
    Upload(kBlockPixelMaterial, &data);
}

void ApplyBlend()
{
    const DeviceStateBlock& b = g_DeviceStates;
    if (b.blendEnable != 0)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFuncSeparate(BlendFactor(b.srcBlend, false), BlendFactor(b.destBlend, false),
                        BlendFactor(b.srcBlendAlpha, true), BlendFactor(b.destBlendAlpha, true));
    glBlendEquation(GL_FUNC_ADD);
    glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
    const uint32_t mask = b.colourWriteMask & 15;
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

void ApplyDepthStencil()
{
    const DeviceStateBlock& b = g_DeviceStates;
    if (b.zTestEnable != 0)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(b.zWriteEnable != 0 ? GL_TRUE : GL_FALSE);
    glDepthFunc(Comparison(b.zFunc));
    if (b.stencilEnable != 0)
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    glStencilFuncSeparate(GL_FRONT_AND_BACK, Comparison(b.stencilFunc), static_cast<GLint>(b.stencilRef),
                          b.stencilReadMask & 0xFF);
    glStencilOpSeparate(GL_FRONT_AND_BACK, StencilOp(b.stencilFail), StencilOp(b.stencilDepthFail),
                        StencilOp(b.stencilPass));
    glStencilMask(b.stencilWriteMask & 0xFF);
}

void ApplyRasterizer()
{
    const DeviceStateBlock& b = g_DeviceStates;
    glPolygonMode(GL_FRONT_AND_BACK, b.fillMode == 1 || b.fillMode == 2 ? GL_LINE : GL_FILL);
    if (b.cullMode == 1 || b.cullMode == 2) {
        glEnable(GL_CULL_FACE);
        glCullFace(b.cullMode == 1 ? GL_FRONT : GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glEnable(GL_SCISSOR_TEST);
}

bool Anisotropy()
{
    static const bool has = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                            epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    return has;
}

void ApplySampler(int32_t stage)
{
    const DeviceStateBlock& b = g_DeviceStates;
    GLuint& sampler = g_apply.samplers[stage];
    if (sampler != 0)
        glDeleteSamplers(1, &sampler);
    glGenSamplers(1, &sampler);
    const uint32_t mag = b.sampler[kSsMagFilter][stage];
    const uint32_t min = b.sampler[kSsMinFilter][stage];
    const uint32_t mip = b.sampler[kSsMipFilter][stage];
    const bool anisotropic = mip == 2;
    GLenum minFilter;
    if (anisotropic)
        minFilter = GL_LINEAR_MIPMAP_LINEAR;
    else if (min == 1)
        minFilter = mip == 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    else
        minFilter = mip == 1 ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, anisotropic || mag == 1 ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, b.sampler[kSsAddressU][stage] == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, b.sampler[kSsAddressV][stage] == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, BitsFloat(b.sampler[kSsMipBias][stage]));
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, BitsFloat(b.sampler[kSsMinMip][stage]));
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, BitsFloat(b.sampler[kSsMaxMip][stage]));
    const float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    if (Anisotropy()) {
        const float aniso = anisotropic ? static_cast<float>(b.sampler[kSsMaxAniso][stage]) : 1.0f;
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso < 1.0f ? 1.0f : aniso);
    }
    HResult_CheckGL("", __FILE__, __LINE__);
    glBindSampler(static_cast<GLuint>(stage), sampler);
}

} // namespace

void StateManager_Apply(bool defaultShaders)
{
    uint32_t groups = StateManager_Groups();
    if (groups == 0)
        return;
    if (defaultShaders) {
        if ((groups & kGroupTransformConstants) != 0)
            UploadTransform();
        if ((groups & kGroupVertexMaterial) != 0)
            UploadVertexMaterial();
        if ((groups & kGroupLightingConstants) != 0)
            UploadLighting();
        if ((groups & kGroupPixelMaterial) != 0)
            UploadPixelMaterial();
    }
    if ((groups & kGroupBlend) != 0)
        ApplyBlend();
    if ((groups & kGroupDepthStencil) != 0)
        ApplyDepthStencil();
    if ((groups & kGroupRasterizer) != 0)
        ApplyRasterizer();
    for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
        if ((groups & (kGroupSampler0 << stage)) != 0)
            ApplySampler(stage);
    }
    groups &= ~(kGroupAllSamplers | kGroupBlend | kGroupDepthStencil | kGroupRasterizer);
    if (defaultShaders)
        groups &= ~(kGroupTransformConstants | kGroupPixelMaterial | kGroupVertexMaterial | kGroupLightingConstants);
    StateManager_SetGroups(groups);
}

void StateManager_Release()
{
    if (Display_HasDevice()) {
        glDeleteSamplers(kTextureStageCount, g_apply.samplers);
        glDeleteBuffers(4, g_apply.blocks);
    }
    g_apply = ApplyObjects{};
}

void StateManager_Forget() { g_apply = ApplyObjects{}; }
