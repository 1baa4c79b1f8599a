// Shaders as scripts use them: records read from SHDR (empty slots, one-block
// records, bad offsets), name lookups with their "_" and "sampler__" forms,
// uniform writes into std140 blocks (narrow arrays, matrix arrays, the
// transposed writes of type-1 records), the offsets GL itself reports, the
// values kept across a lost context, and a script shader drawn.
#include "engine/render/display.h"
#include "engine/render/shader_program.h"
#include "engine/render/texture_table.h"
#include "engine/render/gpu_texture.h"
#include "tests/engine/draw/shader_fixture.h"
#include "tests/engine/draw/shader_support.h"

#include <epoxy/gl.h>

#include <cmath>

namespace {

class ShaderBuiltins : public ShaderDrawTest {
protected:
    void LoadTint(uint32_t type = 2)
    {
        ShaderEntry shader = ShaderEntry_Tint("shTint");
        shader.type = type;
        m_file = ShaderFile_Make({shader});
        ASSERT_TRUE(m_file.Load());
        ASSERT_EQ(Shader_Count(), 1);
        ASSERT_FALSE(Shader_Get(0)->hasError) << Shader_Get(0)->errorText;
    }
    ShaderProgram* Program() { return ShaderProgram_Get(Shader_Get(0)->program); }
    int32_t Uniform(const char* name) { return Shader_FindUniform(Shader_Get(0), name); }
    // The bytes of a uniform as its block holds them on the CPU side.
    std::vector<float> Floats(const char* name, int32_t count)
    {
        ShaderProgram* program = Program();
        const ShaderUniform& uniform = program->uniforms[static_cast<size_t>(Uniform(name))];
        const uint8_t* at = program->buffers[static_cast<size_t>(uniform.buffer)].cpu.data() + uniform.offset;
        std::vector<float> out(static_cast<size_t>(count));
        std::memcpy(out.data(), at, 4 * static_cast<size_t>(count));
        return out;
    }
    ShaderFile m_file;
};

TEST_F(ShaderBuiltins, AnEmptySlotTakesNoIndexAndNamesAreFoundExactly)
{
    m_file = ShaderFile_Make({ShaderEntry_Tint("shA"), std::nullopt, ShaderEntry_Tint("shB")});
    ASSERT_TRUE(m_file.Load());
    EXPECT_EQ(Shader_Count(), 2);
    EXPECT_EQ(Shader_FindByName("shB"), 1);
    EXPECT_EQ(Shader_FindByName("shb"), -1);
    EXPECT_STREQ(Shader_GetName(2), "<undefined>");
    EXPECT_EQ(Number(Invoke("shader_is_compiled", {Real(1)})), 1.0);
    const Outcome bad = Invoke("shader_get_name", {Real(5)});
    EXPECT_EQ(bad.error, "Illegal shader index 5");
    EXPECT_EQ(RValue_GetKind(&bad.result), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Invoke("shader_set", {Real(7)}).error, "Illegal shader handle");
    EXPECT_EQ(Number(Invoke("shader_current", {})), -1.0);
    Invoke("shader_set", {Real(1)});
    EXPECT_EQ(Number(Invoke("shader_current", {})), 1.0);
    Invoke("shader_reset", {Real(0)});
    EXPECT_EQ(Number(Invoke("shader_current", {})), -1.0);
}

TEST_F(ShaderBuiltins, UniformAndSamplerLookupsTryThePrefixedNamePerEntry)
{
    LoadTint();
    struct Case {
        const char* builtin;
        const char* name;
        bool found;
    } const cases[] = {
        {"shader_get_uniform", "u_Tint", true},
        {"shader_get_uniform", "u_Scale", true},   // "_u_Scale"
        {"shader_get_uniform", "_u_Scale", true},
        {"shader_get_uniform", "vn_Matrices", true},
        {"shader_get_uniform", "u_tint", false},
        {"shader_get_sampler_index", "u_Noise", true},  // "sampler__u_Noise"
        {"shader_get_sampler_index", "vn_BaseTexture", true},
        {"shader_get_sampler_index", "u_Tint", false},
    };
    for (const Case& c : cases) {
        const double got = Number(Invoke(c.builtin, {Real(0), Text(c.name)}));
        EXPECT_EQ(got >= 0, c.found) << c.builtin << " " << c.name;
    }
    EXPECT_EQ(Number(Invoke("shader_get_sampler_index", {Real(0), Text("u_Noise")})), 3.0);
    EXPECT_EQ(Number(Invoke("shader_get_uniform", {Real(0), Text("vn_Matrices")})), 0.0) << "vertex stage first";
    EXPECT_EQ(Shader_Get(0)->baseTextureSlot, 0);
    EXPECT_EQ(Invoke("shader_get_uniform", {Real(3), Text("u_Tint")}).error, "Illegal shader handle");
}

TEST_F(ShaderBuiltins, Float2ArrayRowsAreSixteenBytesApart)
{
    LoadTint();
    Invoke("shader_set", {Real(0)});
    const double h = Uniform("u_Offsets");
    EXPECT_EQ(Program()->uniforms[static_cast<size_t>(h)].size, 56) << "(4 - 1) x 16 + 8";

    const Outcome one = Invoke("shader_set_uniform_f", {Real(h), Real(1)});
    EXPECT_NE(one.printed.find("Trying to set too little data for shader uniform u_Offsets..."), std::string::npos);
    EXPECT_EQ(Floats("u_Offsets", 1)[0], 0.0f);

    Invoke("shader_set_uniform_f_array", {Real(h), Reals({1, 2, 3, 4, 5, 6, 7, 8})});
    const std::vector<float> rows = Floats("u_Offsets", 14);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[4 * i], 2 * i + 1.0f) << i;
        EXPECT_EQ(rows[4 * i + 1], 2 * i + 2.0f) << i;
    }
    const Outcome ten = Invoke("shader_set_uniform_f_array", {Real(h), Reals({9, 9, 9, 9, 9, 9, 9, 9, 9, 9})});
    EXPECT_NE(ten.printed.find("Trying to set too much data for shader uniform u_Offsets..."), std::string::npos);
    EXPECT_EQ(ten.error, "shader_set_uniform_f_array: Array too large for shader");
    EXPECT_EQ(Floats("u_Offsets", 1)[0], 1.0f) << "nothing written";
}

TEST_F(ShaderBuiltins, MatrixArraysAreWholeMatricesOrRefused)
{
    LoadTint();
    Invoke("shader_set", {Real(0)});
    const double h = Uniform("u_Mats");
    std::vector<double> twenty(20);
    for (int i = 0; i < 20; ++i)
        twenty[static_cast<size_t>(i)] = i + 1;
    EXPECT_EQ(Invoke("shader_set_uniform_matrix_array", {Real(h), Reals(twenty)}).error, "");
    const std::vector<float> written = Floats("u_Mats", 16);
    EXPECT_EQ(written[0], 1.0f);
    EXPECT_EQ(written[15], 16.0f);
    EXPECT_EQ(Invoke("shader_set_uniform_matrix_array", {Real(h), Reals(std::vector<double>(15, 2.0))}).error,
              "Illegal array count");
    EXPECT_EQ(Invoke("shader_set_uniform_matrix_array", {Real(h), Real(1)}).error, "Illegal argument type");
}

TEST_F(ShaderBuiltins, TransposedWritesStopAtTheUniformsEnd)
{
    LoadTint(1);
    ASSERT_TRUE(Shader_Set(0));
    const int32_t flags = Uniform("u_Flags");
    const int32_t marker[2] = {77, 88};
    ASSERT_TRUE(Shader_SetUniformInts(flags, 2, marker));
    std::vector<float> hundred(100 * 16);
    for (size_t i = 0; i < hundred.size(); ++i)
        hundred[i] = static_cast<float>(i);
    // One mat4 of room: a hundred matrices write the first one, transposed.
    ASSERT_TRUE(Shader_SetUniformMatrices(Uniform("u_Mats"), 100, hundred.data()));
    const std::vector<float> m = Floats("u_Mats", 16);
    EXPECT_EQ(m[1], 4.0f);
    EXPECT_EQ(m[4], 1.0f);
    EXPECT_EQ(m[15], 15.0f);
    const ShaderUniform& u = Program()->uniforms[static_cast<size_t>(flags)];
    int32_t after[2] = {};
    std::memcpy(after, Program()->buffers[static_cast<size_t>(u.buffer)].cpu.data() + u.offset, 8);
    EXPECT_EQ(after[0], 77);
    EXPECT_EQ(after[1], 88);
}

TEST_F(ShaderBuiltins, OffsetsAndBlockSizesAreThoseGlReports)
{
    LoadTint();
    ShaderProgram* program = Program();
    const GLuint id = program->program;
    for (const ShaderUniform& uniform : program->uniforms) {
        const std::string name = uniform.elements > 0 ? uniform.name + "[0]" : uniform.name;
        const char* names[] = {name.c_str()};
        GLuint index = GL_INVALID_INDEX;
        glGetUniformIndices(id, 1, names, &index);
        ASSERT_NE(index, GL_INVALID_INDEX) << name;
        GLint offset = -1;
        glGetActiveUniformsiv(id, 1, &index, GL_UNIFORM_OFFSET, &offset);
        EXPECT_EQ(offset, uniform.offset) << name;
    }
    const char* blocks[] = {"VertexUniforms", "PixelUniforms"};
    for (size_t b = 0; b < 2; ++b) {
        GLint size = 0;
        glGetActiveUniformBlockiv(id, glGetUniformBlockIndex(id, blocks[b]), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        EXPECT_EQ(size, program->buffers[b].size) << blocks[b];
    }
}

TEST_F(ShaderBuiltins, UniformValuesOutliveALostContext)
{
    LoadTint();
    Invoke("shader_set", {Real(0)});
    const int32_t handle = Uniform("u_Tint");
    Invoke("shader_set_uniform_f", {Real(handle), Real(0.25), Real(0.5), Real(0.75), Real(1)});
    Display_ForceDeviceLoss();
    ASSERT_TRUE(End_Frame(true));
    ASSERT_TRUE(Start_Frame());
    ShaderProgram* program = Program();
    ASSERT_NE(program->program, 0u);
    ASSERT_EQ(Uniform("u_Tint"), handle) << "handles keep their meaning";
    ShaderProgram_UploadConstants(program);
    float device[4] = {};
    const ShaderUniform& tint = program->uniforms[static_cast<size_t>(Uniform("u_Tint"))];
    glBindBuffer(GL_UNIFORM_BUFFER, program->buffers[static_cast<size_t>(tint.buffer)].device);
    glGetBufferSubData(GL_UNIFORM_BUFFER, tint.offset, 16, device);
    EXPECT_EQ(device[0], 0.25f);
    EXPECT_EQ(device[3], 1.0f);
}

struct OneBlockCase {
    const char* label;
    bool vertex;
    const char* text;
    bool cutBeforeZero;  // the text runs to the end of the file
};

class OneBlockRecords : public ShaderDrawTest, public testing::WithParamInterface<OneBlockCase> {};

TEST_P(OneBlockRecords, KeepTheBlockTextAsTheirError)
{
    const OneBlockCase& c = GetParam();
    ShaderEntry shader;
    (c.vertex ? shader.pixel : shader.vertex).present = false;
    (c.vertex ? shader.vertex : shader.pixel).errorText = c.text;
    ShaderFile file = ShaderFile_Make({shader});
    if (c.cutBeforeZero) {
        const std::string needle(c.text);
        const auto at = std::search(file.bytes.begin(), file.bytes.end(), needle.begin(), needle.end());
        ASSERT_NE(at, file.bytes.end());
        file.bytes.erase(at + static_cast<ptrdiff_t>(needle.size()), file.bytes.end());
    }
    ASSERT_TRUE(file.Load());
    const ShaderRecord* record = Shader_Get(0);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->hasError);
    EXPECT_EQ(record->errorText, c.text);
    EXPECT_EQ(record->failingStage, c.vertex ? 0 : 1);
    EXPECT_EQ(Number(Invoke("shader_is_compiled", {Real(0)})), 0.0);
    static std::string s_reported;
    static int32_t s_stage;
    s_reported.clear();
    Shader_SetErrorHook([](const char*, int32_t stage, const char* text) {
        s_reported = text;
        s_stage = stage;
    });
    Invoke("shader_set", {Real(0)});
    EXPECT_EQ(s_reported, c.text);
    EXPECT_EQ(s_stage, c.vertex ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, OneBlockRecords,
                         testing::Values(OneBlockCase{"Vertex", true, "ERROR: 0:3: 'x' : undeclared", false},
                                         OneBlockCase{"Pixel", false, "ERROR: 0:9: syntax error", false},
                                         OneBlockCase{"RunsToTheEnd", false, "no terminator here", true}),
                         [](const testing::TestParamInfo<OneBlockCase>& info) { return info.param.label; });

TEST_F(ShaderDrawTest, AShaderMadeCurrentWithAnErrorReportsAFragmentCompilationError)
{
    ShaderEntry shader;
    shader.vertex.present = false;
    shader.name = "shBroken";
    shader.pixel.errorText = "bad pixel stage";
    ShaderFile file = ShaderFile_Make({shader});
    ASSERT_TRUE(file.Load());
    Error_SetVariableNamesLoaded(true);
    testing::internal::CaptureStdout();
    std::string text;
    try {
        Shader_Set(0);
    } catch (...) {
        text = "thrown";
    }
    testing::internal::GetCapturedStdout();
    Error_SetVariableNamesLoaded(false);
    EXPECT_EQ(text, "thrown") << "the report raises as a script error";
}

struct BadShdrCase {
    const char* label;
    size_t field;  // byte of the first record to overwrite
    uint32_t value;
};

class BadShaderRecords : public ShaderDrawTest, public testing::WithParamInterface<BadShdrCase> {};

TEST_P(BadShaderRecords, AreLoadErrors)
{
    ShaderFile file = ShaderFile_Make({ShaderEntry_Tint("shTint")});
    uint32_t record = 0;
    std::memcpy(&record, file.bytes.data() + file.payload + 4, 4);
    uint32_t block = 0;
    std::memcpy(&block, file.bytes.data() + record + 0x20, 4);
    const size_t at = GetParam().field >= 0x100 ? block + (GetParam().field - 0x100) : record + GetParam().field;
    std::memcpy(file.bytes.data() + at, &GetParam().value, 4);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.Load());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Shader_Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadShaderRecords,
                         testing::Values(BadShdrCase{"NameOutside", 0x00, 0xFFFFFF00u},
                                         BadShdrCase{"VertexBlockOutside", 0x20, 0x7FFFFFF0u},
                                         BadShdrCase{"AttributeCountNegative", 0x28, 0xFFFFFFFFu},
                                         BadShdrCase{"AttributeCountHuge", 0x28, 0x00100000u},
                                         BadShdrCase{"BufferCountHuge", 0x104, 0x0FFFFFFFu},
                                         BadShdrCase{"VariableListOutside", 0x120, 0x7FFFFFF0u},
                                         BadShdrCase{"CodeSizeNegative", 0x118, 0xFFFFFFF0u},
                                         BadShdrCase{"InputCountNegative", 0x114, 0x80000000u}),
                         [](const testing::TestParamInfo<BadShdrCase>& info) { return info.param.label; });

TEST_F(ShaderDrawTest, AScriptShaderTintsWhatTheBatchDraws)
{
    ShaderFile file = ShaderFile_Make({ShaderEntry_Tint("shTint")});
    ASSERT_TRUE(file.Load());
    std::vector<uint32_t> pixels(16 * 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            pixels[static_cast<size_t>(y * 16 + x)] = ((x / 4 + y / 4) % 2) != 0 ? 0xFFFFFFFFu : 0xFF808080u;
    const int32_t texture = Texture_CreateFromPixels(16, 16, pixels.data(), pixels.size() * 4, kFormatRGBA8);
    ASSERT_GE(texture, 0);
    Graphics_Clear(0xFF202020u, 1.0f, 3);
    Invoke("vertex_format_begin", {});
    Invoke("vertex_format_add_position", {});
    Invoke("vertex_format_add_colour", {});
    Invoke("vertex_format_add_texcoord", {});
    const double format = Number(Invoke("vertex_format_end", {}));
    const double vb = Number(Invoke("vertex_create_buffer", {}));
    Invoke("vertex_begin", {Ref(kRefTypeVertexBuffer, int32_t(vb)), Ref(kRefTypeVertexFormat, int32_t(format))});
    const double corners[6][4] = {{16, 16, 0, 0}, {112, 16, 1, 0}, {16, 112, 0, 1},
                                  {112, 16, 1, 0}, {112, 112, 1, 1}, {16, 112, 0, 1}};
    for (const auto& c : corners) {
        const RValue buffer = Ref(kRefTypeVertexBuffer, int32_t(vb));
        Invoke("vertex_position", {buffer, Real(c[0]), Real(c[1])});
        Invoke("vertex_colour", {buffer, Real(0xFFFFFF), Real(1)});
        Invoke("vertex_texcoord", {buffer, Real(c[2]), Real(c[3])});
    }
    Invoke("vertex_end", {Ref(kRefTypeVertexBuffer, int32_t(vb))});
    Invoke("shader_set", {Real(0)});
    Invoke("shader_set_uniform_f", {Real(Number(Invoke("shader_get_uniform", {Real(0), Text("u_Tint")}))),
                                    Real(1.0), Real(0.5), Real(0.25), Real(1.0)});
    EXPECT_EQ(Invoke("vertex_submit", {Ref(kRefTypeVertexBuffer, int32_t(vb)), Real(4), Real(texture)}).error, "");
    Invoke("shader_reset", {Real(0)});
    const RgbaImage shot = Screen();
    EXPECT_TRUE(Golden_Matches("shader_tint", shot));
    const uint8_t* white = shot.At(16 + 30, 16 + 2);  // a white texel
    EXPECT_NEAR(white[0], 255, 2);
    EXPECT_NEAR(white[1], 128, 2);
    EXPECT_NEAR(white[2], 64, 2);
    Texture_Free(texture);
}

TEST_F(ShaderDrawTest, AVertexLayoutThatCannotFeedAnInputDrawsNothingAndSaysSoOnce)
{
    ShaderFile file = ShaderFile_Make({ShaderEntry_Tint("shTint")});
    ASSERT_TRUE(file.Load());
    Invoke("vertex_format_begin", {});
    Invoke("vertex_format_add_position", {});
    Invoke("vertex_format_add_colour", {});
    const double format = Number(Invoke("vertex_format_end", {}));
    const RValue vb = Ref(kRefTypeVertexBuffer, static_cast<int32_t>(Number(Invoke("vertex_create_buffer", {}))));
    Invoke("vertex_begin", {vb, Ref(kRefTypeVertexFormat, static_cast<int32_t>(format))});
    for (int i = 0; i < 3; ++i) {
        Invoke("vertex_position", {vb, Real(10 * i), Real(20 * (i % 2))});
        Invoke("vertex_colour", {vb, Real(0xFFFFFF), Real(1)});
    }
    Invoke("vertex_end", {vb});
    Invoke("shader_set", {Real(0)});
    const auto submit = [&] {
        const std::string printed = Invoke("vertex_submit", {vb, Real(4), Real(-1)}).printed;
        testing::internal::CaptureStdout();
        VertexBatch_Flush();
        return printed + testing::internal::GetCapturedStdout();
    };
    const std::string first = submit();
    const std::string second = submit();
    const std::string mismatch = "Could not generate input layout";
    EXPECT_NE(first.find(mismatch), std::string::npos) << first;
    EXPECT_EQ(second.find(mismatch), std::string::npos) << "a key is tried once per program";
    EXPECT_NE(second.find("Draw failed due to invalid input layout"), std::string::npos) << second;
    // A clear under the shader still clears, with the default shaders.
    Graphics_SetViewport(0, 0, 64, 64);
    Graphics_Clear(0xFF0000FFu, 1.0f, 1);
    Graphics_SetViewport(0, 0, kWidth, kHeight);
    EXPECT_EQ(Shader_CurrentIndex(), 0);
    Invoke("shader_reset", {Real(0)});
}

} // namespace
