// The matrix and light built-ins as scripts call them: results, messages,
// the matrix stack's bounds and short matrices refused everywhere.
#include "engine/draw/array_from_reals.h"
#include "engine/draw/gpu_functions.h"
#include "engine/render/matrix.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "tests/engine/vm/vm_fixture.h"
#include "tests/support/golden_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GpuFunctions : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        GPUFunctions_Register();
    }

    RValue Call(const char* name, std::vector<RValue> arguments)
    {
        std::vector<RValue*> pointers;
        for (RValue& argument : arguments)
            pointers.push_back(&argument);
        RValue result = Undefined();
        const int32_t index = BuiltinFunction_FindIndex(name);
        EXPECT_GE(index, 0) << name;
        Error_ClearLast();
        testing::internal::CaptureStdout();
        CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int32_t>(pointers.size()), index,
                           pointers.empty() ? nullptr : pointers.data());
        testing::internal::GetCapturedStdout();
        for (RValue& argument : arguments)
            RValue_Release(&argument);
        return result;
    }
    // The result's reals; empty when it is not an array.
    std::vector<double> Reals(const char* name, std::vector<RValue> arguments)
    {
        RValue result = Call(name, std::move(arguments));
        std::vector<double> reals;
        if (RValue_GetKind(&result) == VALUE_ARRAY && result.arr != nullptr) {
            for (int32_t i = 0; i < result.arr->length; ++i)
                reals.push_back(RValue_AsReal(&result.arr->items[i]));
        }
        RValue_Release(&result);
        return reals;
    }
    static RValue Array(std::vector<double> values)
    {
        RValue value = Undefined();
        Array_FromReals(&value, values.data(), static_cast<int32_t>(values.size()));
        return value;
    }
    static std::vector<double> Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
    static std::string LastError() { return Error_GetLastText(); }
};

TEST_F(GpuFunctions, BuildersAndTheirDegenerateInputs)
{
    EXPECT_EQ(Reals("matrix_build_identity", {}), Identity());
    EXPECT_EQ(Reals("matrix_build_projection_ortho", {Real(100), Real(50), Real(5), Real(5)}), Identity());
    const std::vector<double> ortho = Reals("matrix_build_projection_ortho", {Real(100), Real(50), Real(1), Real(3)});
    ASSERT_EQ(ortho.size(), 16u);
    EXPECT_DOUBLE_EQ(ortho[0], 0.02f);
    EXPECT_DOUBLE_EQ(ortho[14], -0.5);
    RValue none = Call("matrix_build_projection_perspective", {Real(0), Real(1), Real(1), Real(100)});
    EXPECT_EQ(RValue_GetKind(&none), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(LastError(), "matrix_build_projection_perspective() - can't have width or height of zero");
    Call("matrix_build_projection_perspective_fov", {Real(60), Real(0), Real(1), Real(100)});
    EXPECT_EQ(LastError(), "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    // A translation builds into the last row.
    const std::vector<double> moved =
        Reals("matrix_build", {Real(1), Real(2), Real(3), Real(0), Real(0), Real(0), Real(1), Real(1), Real(1)});
    ASSERT_EQ(moved.size(), 16u);
    EXPECT_EQ(moved[12], 1);
    EXPECT_EQ(moved[13], 2);
    EXPECT_EQ(moved[14], 3);
    Call("matrix_build", {Real(1), Real(2)});
    EXPECT_EQ(LastError(), "Illegal argument count or type");
}

TEST_F(GpuFunctions, TransformVertexWithThreeOrFourComponents)
{
    EXPECT_EQ(Reals("matrix_transform_vertex", {Array(Identity()), Real(1), Real(2), Real(3)}),
              (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Reals("matrix_transform_vertex", {Array(Identity()), Real(1), Real(2), Real(3), Real(0)}),
              (std::vector<double>{1, 2, 3, 0}));
    std::vector<double> translate = Identity();
    translate[12] = 10;
    EXPECT_EQ(Reals("matrix_transform_vertex", {Array(translate), Real(1), Real(2), Real(3), Real(0)}),
              (std::vector<double>{1, 2, 3, 0}));  // w 0: a direction is not moved
    EXPECT_EQ(Reals("matrix_transform_vertex", {Array(translate), Real(1), Real(2), Real(3)}),
              (std::vector<double>{11, 2, 3}));
}

TEST_F(GpuFunctions, FifteenElementsAreRefusedEverywhere)
{
    const std::vector<double> fifteen(15, 1.0);
    struct Case {
        const char* name;
        int32_t matrixArgument;
        int32_t argumentCount;
        const char* message;
    };
    const Case cases[] = {
        {"matrix_set", 1, 2, "Illegal matrix"},
        {"matrix_multiply", 0, 2, "Illegal matrix expected array with 16 elements"},
        {"matrix_stack_push", 0, 1, "matrix_stack_push() - matrix not valid"},
        {"matrix_stack_set", 0, 1, "matrix_stack_set() - Illegal matrix"},
        {"matrix_transform_vertex", 0, 4, "Illegal argument type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> arguments;
        for (int32_t i = 0; i < c.argumentCount; ++i)
            arguments.push_back(i == c.matrixArgument ? Array(fifteen) : (i == 0 ? Real(2) : Array(Identity())));
        RValue result = Call(c.name, arguments);
        EXPECT_EQ(LastError(), c.message);
        EXPECT_NE(RValue_GetKind(&result), static_cast<uint32_t>(VALUE_ARRAY));
        RValue_Release(&result);
    }
    EXPECT_EQ(GPUFunctions_MatrixStackIndex(), 0);
    Call("matrix_get", {Real(3)});
    EXPECT_EQ(LastError(), "Illegal matrix type");
    Call("matrix_set", {Real(0), Real(5)});
    EXPECT_EQ(LastError(), "Illegal argument type, expecting matrix");
    Call("matrix_multiply", {Array(Identity())});
    EXPECT_EQ(LastError(), "Illegal argument count expected 2 got 1");
}

TEST_F(GpuFunctions, MatrixStackHoldsFiftyPushes)
{
    EXPECT_EQ(Reals("matrix_stack_top", {}), Identity());
    for (int32_t i = 0; i < 50; ++i) {
        Call("matrix_stack_push", {});
        ASSERT_EQ(LastError(), "") << i;
    }
    Call("matrix_stack_push", {});
    EXPECT_EQ(LastError(), "matrix_stack_push() - stack is full");
    EXPECT_EQ(GPUFunctions_MatrixStackIndex(), 50);
    RValue empty = Call("matrix_stack_is_empty", {});
    EXPECT_EQ(RValue_AsReal(&empty), 0.0);
    Call("matrix_stack_clear", {});
    empty = Call("matrix_stack_is_empty", {});
    EXPECT_EQ(RValue_AsReal(&empty), 1.0);

    // A push with a matrix on the identity base makes the top that matrix.
    std::vector<double> m = Identity();
    m[12] = 7;
    Call("matrix_stack_push", {Array(m)});
    EXPECT_EQ(Reals("matrix_stack_top", {}), m);
    // Popping below the base resets it to the identity.
    Call("matrix_stack_pop", {});
    Call("matrix_stack_set", {Array(m)});
    Call("matrix_stack_pop", {});
    EXPECT_EQ(Reals("matrix_stack_top", {}), Identity());
}

TEST_F(GpuFunctions, LightsAsScriptsReadThemBack)
{
    Call("draw_light_define_direction", {Real(0), Real(0), Real(0), Real(2), Real(16777215)});
    EXPECT_EQ(Reals("draw_light_get", {Real(0)}), (std::vector<double>{0, 0, 0, 0, -1, 1, 4294967295.0}));
    Call("draw_light_define_point", {Real(8), Real(0), Real(0), Real(0), Real(10), Real(255)});
    EXPECT_EQ(LastError(), "Light index out of range - must be between 0 and 7 (inclusive)");
    Call("draw_light_define_point", {Real(7), Real(1), Real(2), Real(3), Real(10), Real(255)});
    Call("draw_light_enable", {Real(7), Real(1)});
    EXPECT_EQ(Reals("draw_light_get", {Real(7)}), (std::vector<double>{1, 1, 1, 2, 3, 10, 4278190335.0}));
    Call("draw_light_get", {Real(9)});
    EXPECT_EQ(LastError(), "draw_light_get() - light index out of range");
    // A 24-bit ambient colour is kept as given; the renderer's alpha is 1.
    Call("draw_light_define_ambient", {Real(0x102030)});
    RValue ambient = Call("draw_light_get_ambient", {});
    EXPECT_EQ(RValue_AsReal(&ambient), static_cast<double>(0x102030));
    EXPECT_FLOAT_EQ(Light_GetAmbient()[3], 1.0f);
    Light_ResetAll();
}

TEST_F(GpuFunctions, SettingTheWorldMatrixUpdatesTheProducts)
{
    HeadlessGraphics graphics(16, 16);
    ASSERT_TRUE(graphics.Ready());
    std::vector<double> world = Identity();
    world[0] = 2;
    world[13] = 5;
    Call("matrix_set", {Real(2), Array(world)});
    EXPECT_EQ(Reals("matrix_get", {Real(2)}), world);
    Matrix view;
    Matrix projection;
    Matrix worldView;
    Matrix all;
    Matrix_Get(kMatrixView, &view);
    Matrix_Get(kMatrixProjection, &projection);
    Matrix_Get(kMatrixWorldView, &worldView);
    Matrix_Get(kMatrixWorldViewProjection, &all);
    Matrix w{};
    for (int32_t i = 0; i < 16; ++i)
        w.m[i] = static_cast<float>(world[i]);
    Matrix expected;
    Matrix_Multiply(&expected, w, view);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(worldView.m[i], expected.m[i]) << i;
    Matrix expectedAll;
    Matrix_Multiply(&expectedAll, expected, projection);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(all.m[i], expectedAll.m[i]) << i;
    Call("matrix_set", {Real(2), Array(Identity())});
}

} // namespace
