// The camera and view built-ins as scripts call them: the registrar's 48
// names, the defaults of the two constructors, the target as an instance
// reference, matrices in and out (the y flip of the projection, a pending
// rectangle that discards a given matrix), the default camera, the
// argument checks and their messages, and views reached by index.
#include <cmath>
#include <iterator>

#include "engine/runtime/builtin_variables.h"
#include "tests/engine/layers/camera_fixture.h"
#include "tests/support/expected_builtins.h"

namespace {

using CameraBuiltins = CameraTest;

TEST_F(CameraBuiltins, TheRegistrarEntersTheDocumentedNamesInOrder)
{
    int32_t count = 0;
    const CameraBuiltin* table = Camera_Builtins(&count);
    ASSERT_EQ(count, static_cast<int32_t>(std::size(kExpectedCameraBuiltins)));
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_STREQ(table[i].name, kExpectedCameraBuiltins[i].name);
        EXPECT_EQ(table[i].argumentCount, kExpectedCameraBuiltins[i].argumentCount) << table[i].name;
    }
}

TEST_F(CameraBuiltins, ConstructorsGiveTheirDefaults)
{
    const int32_t plain = static_cast<int32_t>(CallReal("camera_create", {}));
    const int32_t view = static_cast<int32_t>(CallReal("camera_create_view", {Real(10), Real(20), Real(320), Real(240)}));
    const int32_t full = static_cast<int32_t>(CallReal(
        "camera_create_view", {Real(0), Real(0), Real(64), Real(48), Real(30), Real(7), Real(2), Real(3), Real(4), Real(5)}));
    struct Case {
        const char* getter;
        int32_t camera;
        double expected;
    };
    const Case cases[] = {
        {"camera_get_view_speed_x", plain, 0},   {"camera_get_view_speed_y", plain, 0},
        {"camera_get_view_target", plain, -1},   {"camera_get_view_width", plain, 0},
        {"camera_get_view_x", view, 10},         {"camera_get_view_y", view, 20},
        {"camera_get_view_width", view, 320},    {"camera_get_view_height", view, 240},
        {"camera_get_view_speed_x", view, -1},   {"camera_get_view_speed_y", view, -1},
        {"camera_get_view_border_x", view, 0},   {"camera_get_view_border_y", view, 0},
        {"camera_get_view_angle", view, 0},      {"camera_get_view_target", view, -1},
        {"camera_get_view_angle", full, 30},     {"camera_get_view_speed_x", full, 2},
        {"camera_get_view_speed_y", full, 3},    {"camera_get_view_border_x", full, 4},
        {"camera_get_view_border_y", full, 5},   {"camera_get_view_x", 99, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.getter) + " of " + std::to_string(c.camera));
        EXPECT_EQ(CallReal(c.getter, {Real(c.camera)}), c.expected);
    }
    EXPECT_NE(plain, view);
    EXPECT_FALSE(g_CameraRegistry.FindById(view)->IsViewFromRect()) << "built at once";
}

TEST_F(CameraBuiltins, ATargetOfZeroOrMoreComesBackAsAnInstanceReference)
{
    const int32_t camera = static_cast<int32_t>(CallReal("camera_create", {}));
    Call("camera_set_view_target", {Real(camera), Real(3)});
    RValue target = Call("camera_get_view_target", {Real(camera)});
    ASSERT_EQ(RValue_GetKind(&target), static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(RefValue_Type(target.i64), kRefTypeInstance);
    EXPECT_EQ(RefValue_Index(target.i64), 3);
    Call("camera_set_view_target", {Real(camera), Real(-4)});
    EXPECT_EQ(CallReal("camera_get_view_target", {Real(camera)}), -4);
}

TEST_F(CameraBuiltins, TheProjectionComesBackFlippedInY)
{
    const int32_t camera = static_cast<int32_t>(CallReal("camera_create_view", {Real(0), Real(0), Real(320), Real(200)}));
    Matrix ortho;
    Matrix_BuildOrtho(&ortho, 320, 200, 0, 32000);
    std::vector<double> expected = Values(ortho);
    for (int32_t c = 0; c < 4; ++c)
        expected[static_cast<size_t>(4 + c)] = -expected[static_cast<size_t>(4 + c)];
    EXPECT_EQ(CallMatrix("camera_get_proj_mat", {Real(camera)}), expected);
    // Stored as given: handing the result back flips the picture.
    Call("camera_set_proj_mat", {Real(camera), RealArray(expected)});
    Matrix stored;
    g_CameraRegistry.FindById(camera)->ProjMatrix(&stored);
    EXPECT_EQ(Values(stored), expected);
}

TEST_F(CameraBuiltins, APositionSetAfterAViewMatrixRebuildsFromTheRectangle)
{
    const int32_t camera = static_cast<int32_t>(CallReal("camera_create_view", {Real(0), Real(0), Real(100), Real(100)}));
    std::vector<double> given(16, 0.0);
    for (int32_t i = 0; i < 4; ++i)
        given[static_cast<size_t>(5 * i)] = 2.0;
    Call("camera_set_view_mat", {Real(camera), RealArray(given)});
    EXPECT_EQ(CallMatrix("camera_get_view_mat", {Real(camera)}), given);
    Call("camera_set_view_pos", {Real(camera), Real(50), Real(60)});
    const std::vector<double> rebuilt = CallMatrix("camera_get_view_mat", {Real(camera)});
    ASSERT_EQ(rebuilt.size(), 16u);
    EXPECT_NE(rebuilt, given);
    const CViewCamera* record = g_CameraRegistry.FindById(camera);
    EXPECT_FLOAT_EQ(record->InverseViewMatrix().m[12], 100);
    EXPECT_FLOAT_EQ(record->InverseViewMatrix().m[13], 110);
}

TEST_F(CameraBuiltins, APerspectiveProjectionStaysPerspectiveThroughARebuild)
{
    const int32_t camera = static_cast<int32_t>(CallReal("camera_create_view", {Real(0), Real(0), Real(100), Real(100)}));
    Matrix perspective;
    Matrix_BuildPerspective(&perspective, 1, -1, 1, 32000);
    Call("camera_set_proj_mat", {Real(camera), RealArray(Values(perspective))});
    Call("camera_set_view_pos", {Real(camera), Real(10), Real(10)});
    CViewCamera* record = g_CameraRegistry.FindById(camera);
    record->RebuildFromRect();
    Matrix projection;
    record->ProjMatrix(&projection);
    EXPECT_NE(projection.m[11], 0.0f);
    EXPECT_FALSE(record->IsSimple2D());
}

TEST_F(CameraBuiltins, TheDefaultCameraChangesOnlyToACameraThatExists)
{
    const double before = CallReal("camera_get_default", {});
    ASSERT_GE(before, 0) << "the load's default camera";
    Call("camera_set_default", {Real(77)});
    EXPECT_EQ(CallReal("camera_get_default", {}), before);
    const double made = CallReal("camera_create", {});
    Call("camera_set_default", {Real(made)});
    EXPECT_EQ(CallReal("camera_get_default", {}), made);
    Call("camera_destroy", {Real(made)});
    EXPECT_EQ(CallReal("camera_get_default", {}), -1) << "the id no longer names a camera";
}

TEST_F(CameraBuiltins, DestroyingTheActiveCameraLeavesNoneActive)
{
    const double camera = CallReal("camera_create", {});
    g_CameraRegistry.SetActiveById(static_cast<int32_t>(camera));
    EXPECT_EQ(CallReal("camera_get_active", {}), camera);
    Call("camera_destroy", {Real(camera)});
    EXPECT_EQ(CallReal("camera_get_active", {}), -1);
    EXPECT_EQ(g_CameraRegistry.Active(), nullptr);
}

TEST_F(CameraBuiltins, CopyingTransformsTakesTheRectangleAndMatricesButNotTheTarget)
{
    const double source = CallReal("camera_create_view", {Real(5), Real(6), Real(70), Real(80), Real(0), Real(3)});
    const double destination = CallReal("camera_create", {});
    Call("camera_copy_transforms", {Real(destination), Real(source)});
    EXPECT_EQ(CallReal("camera_get_view_x", {Real(destination)}), 5);
    EXPECT_EQ(CallReal("camera_get_view_height", {Real(destination)}), 80);
    EXPECT_EQ(CallReal("camera_get_view_speed_x", {Real(destination)}), -1);
    EXPECT_EQ(CallReal("camera_get_view_target", {Real(destination)}), -1);
    EXPECT_EQ(CallMatrix("camera_get_view_mat", {Real(destination)}), CallMatrix("camera_get_view_mat", {Real(source)}));
}

TEST_F(CameraBuiltins, MistakesRaiseTheirMessagesAndChangeNothing)
{
    const double camera = CallReal("camera_create_view", {Real(1), Real(2), Real(30), Real(40)});
    const std::vector<double> view = CallMatrix("camera_get_view_mat", {Real(camera)});
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"camera_create", {Real(1)}, "camera_create() - doesn't take any arguments"});
    cases.push_back({"camera_create_view", {Real(1), Real(2), Real(3)}, "camera_create_view() - must have at least 4 arguments"});
    cases.push_back({"camera_set_view_pos", {Real(camera), Real(2)}, "camera_set_view_pos() - wrong number of arguments"});
    cases.push_back({"camera_set_proj_mat", {Real(camera)}, "camera_set_proj_mat() - wrong number of arguments"});
    cases.push_back({"camera_set_view_mat", {Real(camera), Real(4)}, "camera_set_view_mat() - array invalid (has it been created properly?)"});
    cases.push_back({"camera_set_view_mat", {Real(camera), RealArray({1, 2, 3})}, "camera_set_view_mat() - must be 16 entries in array"});
    cases.push_back({"camera_copy_transforms", {Real(99), Real(camera)}, "camera_copy_transforms() - camera to copy to doesn't exist"});
    cases.push_back({"camera_copy_transforms", {Real(camera), Real(99)}, "camera_copy_transforms() - camera to copy from doesn't exist"});
    cases.push_back({"camera_copy_transforms", {Real(camera), Real(camera)}, "camera_copy_transforms() - source and destination cameras are the same"});
    cases.push_back({"camera_set_begin_script", {Real(camera), RealArray({1})}, "camera_set_begin_script :: invalid script reference"});
    const int32_t camerasBefore = g_CameraRegistry.Count();
    for (Case& c : cases) {
        SCOPED_TRACE(c.message);
        Error_ClearLast();
        RValue result = Call(c.name, std::move(c.args));
        EXPECT_STREQ(Error_GetLastText(), c.message);
        RValue_Release(&result);
    }
    EXPECT_EQ(g_CameraRegistry.Count(), camerasBefore);
    EXPECT_EQ(CallMatrix("camera_get_view_mat", {Real(camera)}), view);
    EXPECT_EQ(CallReal("camera_get_view_x", {Real(camera)}), 1);
}

TEST_F(CameraBuiltins, ScriptsAreStoredAsGivenAndReadBackAsCopies)
{
    const double camera = CallReal("camera_create", {});
    EXPECT_EQ(CallReal("camera_get_begin_script", {Real(camera)}), -1);
    Call("camera_set_begin_script", {Real(camera), Real(4)});
    Call("camera_set_end_script", {Real(camera), Real(5)});
    EXPECT_EQ(CallReal("camera_get_begin_script", {Real(camera)}), 4);
    EXPECT_EQ(CallReal("camera_get_end_script", {Real(camera)}), 5);
    EXPECT_EQ(CallReal("camera_get_update_script", {Real(camera)}), -1);
    EXPECT_EQ(CallReal("camera_get_update_script", {Real(99)}), -1);
}

TEST_F(CameraBuiltins, ViewsAreReachedByIndexAndOtherIndicesReadViewZero)
{
    m_room->m_views[0].cameraID = 12;
    m_room->m_views[3].cameraID = 4;
    EXPECT_EQ(CallReal("view_get_camera", {Real(3)}), 4);
    EXPECT_EQ(CallReal("view_get_camera", {Real(8)}), 12);
    EXPECT_EQ(CallReal("view_get_camera", {Real(-1)}), 12);
    Call("view_set_camera", {Real(2), Real(9)});
    EXPECT_EQ(m_room->m_views[2].cameraID, 9);
    Call("view_set_visible", {Real(5), Real(1)});
    EXPECT_TRUE(m_room->m_views[5].visible);
    EXPECT_EQ(CallReal("view_get_visible", {Real(5)}), 1);
    Call("view_set_camera", {Real(2)});
    EXPECT_EQ(m_room->m_views[2].cameraID, 9) << "a missing argument is not read";
    RValue missing = Call("view_get_camera", {});
    EXPECT_EQ(RValue_GetKind(&missing), static_cast<uint32_t>(VALUE_UNDEFINED)) << "the caller's preset stays";
    Call("view_set_wport", {Real(1), Real(321)});
    EXPECT_EQ(CallReal("view_get_wport", {Real(1)}), 321);
    m_room->m_views[6].reserved = 2;
    RValue surface = Call("view_get_surface_id", {Real(6)});
    ASSERT_EQ(RValue_GetKind(&surface), static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(RefValue_Type(surface.i64), kRefTypeSurface);
    EXPECT_EQ(RefValue_Index(surface.i64), 2);
}

} // namespace
