// The render state manager: dirty tracking, the GPU state stack at its
// bounds, ids outside the table, the groups the device block raises, blend
// modes and the cull rectangle.
#include "engine/render/gpu_texture.h"
#include "engine/render/render_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RenderStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_states.SetDefaults();
        m_states.FlushDirty();
        StateManager_SetGroups(0);
    }
    RenderStateManager m_states;
};

TEST_F(RenderStates, AChangeUndoneBeforeTheDrawLeavesNothingDirty)
{
    m_states.SetState(kRsBlendEnable, 0);
    EXPECT_NE(m_states.AnyDirty(), 0u);
    m_states.SetState(kRsBlendEnable, 1);
    EXPECT_EQ(m_states.AnyDirty(), 0u);
    m_states.SetSamplerState(3, kSsAddressU, 0);
    EXPECT_NE(m_states.AnyDirty(), 0u);
    m_states.SetSamplerState(3, kSsAddressU, 1);
    EXPECT_EQ(m_states.AnyDirty(), 0u);
}

TEST_F(RenderStates, IdsOutsideTheTableAreIgnored)
{
    for (int32_t id : {36, -1, 1000}) {
        m_states.SetState(id, 7);
        EXPECT_EQ(m_states.GetState(id), 0u) << id;
        m_states.SetSamplerState(0, id, 7);
        m_states.SetSamplerState(id, 0, 7);
        EXPECT_EQ(m_states.GetSamplerState(id, 0), 0u) << id;
    }
    EXPECT_EQ(m_states.AnyDirty(), 0u);
}

TEST_F(RenderStates, StackHoldsThirtyOneLevelsAndReportsItsBounds)
{
    for (uint32_t level = 1; level <= 31; ++level) {
        m_states.SetState(kRsAlphaRef, level);
        m_states.PushState();
    }
    EXPECT_EQ(m_states.Depth(), 31);
    m_states.SetState(kRsAlphaRef, 32);
    testing::internal::CaptureStdout();
    m_states.PushState();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GPU state stack has run out of space\n");
    EXPECT_EQ(m_states.Depth(), 31);
    m_states.PopState(false);
    EXPECT_EQ(m_states.GetState(kRsAlphaRef), 31u);  // the 31st push, not the refused one
    EXPECT_EQ(m_states.PeekPrevState(kRsAlphaRef), 30u);
}

TEST_F(RenderStates, PopOnAnEmptyStackReappliesTheDefaults)
{
    m_states.SetState(kRsCullMode, 2);
    m_states.SetSamplerState(1, kSsMagFilter, 0);
    testing::internal::CaptureStdout();
    m_states.PopState(false);
    EXPECT_EQ(m_states.PeekPrevState(kRsCullMode), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Attempting to drop below bottom of GPU state stack\n"
              "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
    EXPECT_EQ(m_states.Depth(), 0);
    EXPECT_EQ(m_states.GetState(kRsCullMode), 0u);
    EXPECT_EQ(m_states.GetState(kRsZFunc), 4u);  // a default, not a zeroed state
    EXPECT_EQ(m_states.GetSamplerState(1, kSsMagFilter), 1u);
}

TEST_F(RenderStates, FlushHandsStatesToTheDeviceBlockByGroup)
{
    struct Case {
        int32_t id;
        uint32_t groups;
    };
    const Case cases[] = {
        {kRsSrcBlend, kGroupBlend},         {kRsColourWriteMask, kGroupBlend},
        {kRsZFunc, kGroupDepthStencil},     {kRsStencilRef, kGroupDepthStencil},
        {kRsFillMode, kGroupRasterizer},    {kRsCullMode, kGroupRasterizer},
        {kRsAlphaRef, kGroupPixelMaterial}, {kRsFogColour, kGroupPixelMaterial},
        {kRsFogStart, kGroupVertexMaterial}, {kRsLighting, kGroupVertexMaterial},
        {kRsFogEnable, kGroupVertexMaterial | kGroupPixelMaterial},
        {kRsAlphaFunc, 0},                  {kRsSepAlphaEnable, 0},
    };
    for (const Case& c : cases) {
        StateManager_SetGroups(0);
        m_states.SetState(c.id, m_states.GetState(c.id) + 1);
        m_states.FlushDirty();
        EXPECT_EQ(StateManager_Groups(), c.groups) << c.id;
        EXPECT_EQ(m_states.AnyDirty(), 0u);
    }
    EXPECT_EQ(g_DeviceStates.alphaRef, 1u);
}

TEST_F(RenderStates, ASamplerStateReachesTheDeviceOnlyWithATextureOnItsStage)
{
    m_states.SetSamplerState(2, kSsAddressU, 0);
    m_states.FlushDirty();
    EXPECT_EQ(StateManager_Groups() & kGroupAllSamplers, 0u);
    EXPECT_EQ(g_DeviceStates.sampler[kSsAddressU][2], 0u);  // the block keeps it for the next bind
    GPUTexture texture;
    g_RenderStates.SetBoundTexture(2, &texture);
    DeviceStates_SetSamplerState(2, kSsAddressU, 1);
    EXPECT_EQ(StateManager_Groups() & kGroupAllSamplers, kGroupSampler0 << 2);
    g_RenderStates.ForgetTexture(&texture);
    EXPECT_EQ(g_RenderStates.GetBoundTexture(2), nullptr);
}

TEST(RenderStateHelpers, BlendModesSetTheFourFactors)
{
    struct Case {
        int32_t mode;
        uint32_t source, destination;
    };
    const Case cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}, {-1, 5, 6}};
    for (const Case& c : cases) {
        Graphics_SetBlendMode(c.mode);
        EXPECT_EQ(g_RenderStates.GetState(kRsSrcBlend), c.source) << c.mode;
        EXPECT_EQ(g_RenderStates.GetState(kRsDestBlend), c.destination) << c.mode;
        EXPECT_EQ(g_RenderStates.GetState(kRsSrcBlendAlpha), c.source) << c.mode;
        EXPECT_EQ(g_RenderStates.GetState(kRsDestBlendAlpha), c.destination) << c.mode;
    }
    Graphics_SetBlendMode(0);
}

TEST(RenderStateHelpers, CullRectangleOfAxisAlignedAndRotatedViews)
{
    View_SetCullBounds(10, 20, 100, 50, 0.0005f);
    CullRectangle r = View_GetCullRect();
    EXPECT_FLOAT_EQ(r.left, 9.001f);
    EXPECT_FLOAT_EQ(r.top, 19.001f);
    EXPECT_FLOAT_EQ(r.right, 110.999f);
    EXPECT_FLOAT_EQ(r.bottom, 70.999f);
    View_SetCullBounds(0, 0, 100, 50, 90.0f);  // a quarter turn swaps the sides
    r = View_GetCullRect();
    EXPECT_NEAR(r.left, 25.0f, 1e-3);
    EXPECT_NEAR(r.top, -25.0f, 1e-3);
    EXPECT_NEAR(r.right, 75.0f, 1e-3);
    EXPECT_NEAR(r.bottom, 75.0f, 1e-3);
}

} // namespace
