// The cameras of a saved game: a round trip keeps every slot and field
// (a method script comes back as no script, numbers survive), an id far
// past the table grows it to that id + 16, and a damaged section fails
// without touching the running cameras.
#include "engine/platform/ibuffer.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/world/save_values.h"
#include "tests/engine/layers/camera_fixture.h"

namespace {

class CameraSaveTest : public CameraTest {
protected:
    // The registry's saved section, read back from the start.
    void Save(Buffer_Standard* buffer)
    {
        buffer->Init(64, BUFFER_GROW, 4);
        g_CameraRegistry.Serialize(buffer);
        buffer->m_cursor = 0;
    }
};

TEST_F(CameraSaveTest, ARoundTripKeepsEveryCameraAndNumericScripts)
{
    CViewCamera* a = g_CameraRegistry.Create();
    a->SetViewX(12.5f);
    a->SetViewWidth(640);
    a->SetViewHeight(480);
    a->SetSpeed(-1, 3);
    a->SetBorder(8, 9);
    a->SetViewAngle(15);
    a->SetTarget(100004);
    a->RebuildFromRect();
    a->SetViewY(33);
    a->MarkViewFromRect();
    RValue number = Real(6);
    a->SetBeginScript(&number);
    // A method: saved as -1, back as no script.
    KZObjectBase* method = new KZObjectBase(0, kSlotKindUnset);
    method->m_kind = OBJECT_KIND_METHOD;
    KZObjectBase_Register(method);
    RValue methodValue;
    RValue_InitObject(&methodValue, method);
    a->SetUpdateScript(&methodValue);
    EXPECT_NE(a->Proxy(), nullptr) << "an object script needs the proxy";
    const int32_t gap = g_CameraRegistry.Create()->Id();
    CViewCamera* b = g_CameraRegistry.Create();
    g_CameraRegistry.Destroy(gap);
    const int32_t capacity = g_CameraRegistry.Capacity();
    const int32_t aId = a->Id();
    const int32_t bId = b->Id();
    Matrix viewProjection;
    a->ViewProjMatrix(&viewProjection);

    Buffer_Standard buffer;
    Save(&buffer);
    g_CameraRegistry.Reset();
    ASSERT_TRUE(g_CameraRegistry.Deserialize(&buffer));
    EXPECT_EQ(g_CameraRegistry.Capacity(), capacity);
    EXPECT_EQ(g_CameraRegistry.FindById(gap), nullptr);
    ASSERT_NE(g_CameraRegistry.FindById(bId), nullptr);
    const CViewCamera* back = g_CameraRegistry.FindById(aId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ViewX(), 12.5f);
    EXPECT_EQ(back->ViewY(), 33);
    EXPECT_EQ(back->SpeedY(), 3);
    EXPECT_EQ(back->BorderY(), 9);
    EXPECT_EQ(back->ViewAngle(), 15);
    EXPECT_EQ(back->Target(), 100004);
    EXPECT_TRUE(back->IsViewFromRect());
    Matrix loaded;
    back->ViewProjMatrix(&loaded);
    EXPECT_EQ(Values(loaded), Values(viewProjection));
    EXPECT_EQ(RValue_AsReal(back->BeginScript()), 6);
    EXPECT_EQ(RValue_GetKind(back->UpdateScript()), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(RValue_AsReal(back->UpdateScript()), -1);
    RValue_Release(&methodValue);
}

TEST_F(CameraSaveTest, AnIdFarPastTheTableGrowsItToThatIdPlusSixteen)
{
    // A reset empties the slots but keeps their number, which earlier tests
    // of this process may have grown: the id is chosen past twice it.
    g_CameraRegistry.Reset();
    const int32_t id = 2 * g_CameraRegistry.Capacity() + 3;
    Buffer_Standard buffer;
    buffer.Init(64, BUFFER_GROW, 4);
    SaveWriter w(&buffer);
    w.S32(id + 5);
    for (int32_t slot = 0; slot < id + 5; ++slot) {
        w.S32(slot == id ? 1 : 0);
        if (slot == id) {
            CViewCamera camera;
            camera.SetId(id);
            camera.Serialize(w);
        }
    }
    buffer.m_cursor = 0;
    ASSERT_TRUE(g_CameraRegistry.Deserialize(&buffer));
    EXPECT_EQ(g_CameraRegistry.Capacity(), id + 16);
    EXPECT_NE(g_CameraRegistry.FindById(id), nullptr);
}

TEST_F(CameraSaveTest, ADamagedSectionFailsAndLeavesTheCamerasAsTheyWere)
{
    struct Case {
        const char* what;
        std::vector<int32_t> words;  // the section as words; a camera record follows where noted
        bool record;
        int32_t recordId;
        const char* message;
    };
    const Case cases[] = {
        {"a negative slot count", {-1}, false, 0, "camera slot count"},
        {"more slots than bytes", {1000000, 0}, false, 0, "camera slot count"},
        {"an id below the slots", {2, 1}, true, -7, "camera id -7 outside the 2 slots"},
        {"an id past the slots", {2, 1}, true, 2, "camera id 2 outside the 2 slots"},
        {"an id far past the slots", {2, 0, 1}, true, 1 << 30, "outside the 2 slots"},
        {"a short record", {2, 0, 1, 1, 0, 0}, false, 0, "runs past the end"},
    };
    CViewCamera* running = g_CameraRegistry.Create();
    running->SetViewX(77);
    const int32_t runningId = running->Id();
    const int32_t count = g_CameraRegistry.Count();
    const int32_t capacity = g_CameraRegistry.Capacity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer_Standard buffer;
        buffer.Init(64, BUFFER_GROW, 4);
        SaveWriter w(&buffer);
        for (int32_t word : c.words)
            w.S32(word);
        if (c.record) {
            CViewCamera camera;
            camera.SetId(c.recordId);
            camera.Serialize(w);
        }
        buffer.m_cursor = 0;
        SaveReader reader(&buffer);
        SavedCameras saved;
        EXPECT_FALSE(CCameraRegistry::ReadSaved(reader, &saved));
        EXPECT_NE(reader.Error().find(c.message), std::string::npos) << reader.Error();
        buffer.m_cursor = 0;
        EXPECT_FALSE(g_CameraRegistry.Deserialize(&buffer));
        EXPECT_EQ(g_CameraRegistry.Count(), count);
        EXPECT_EQ(g_CameraRegistry.Capacity(), capacity);
    }
    ASSERT_NE(g_CameraRegistry.FindById(runningId), nullptr);
    EXPECT_EQ(g_CameraRegistry.FindById(runningId)->ViewX(), 77);
}

} // namespace
