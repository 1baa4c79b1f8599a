#include "tools/datafile/sdf_shaders.h"

#include <algorithm>

namespace {

ShaderStageDecl SdfVertexStage()
{
    ShaderStageDecl stage;
    stage.blocks = {{"VertexUniforms", 0, {{"vn_Matrices", "mat4", 5}}}};
    stage.inputs = {{"in_Position", "vec3", "POSITION", 0},
                    {"in_Colour", "vec4", "COLOR", 0},
                    {"in_TexCoord", "vec2", "TEXCOORD", 0}};
    stage.body = "out vec4 v_Colour;\nout vec2 v_Uv;\n"
                 "void main() {\n"
                 "    gl_Position = vn_Matrices[4] * vec4(in_Position, 1.0);\n"
                 "    v_Colour = in_Colour;\n"
                 "    v_Uv = in_TexCoord;\n"
                 "}\n";
    return stage;
}

// The field at this pixel and the width of its edge ramp on screen.
constexpr const char* kFieldHead = "in vec4 v_Colour;\nin vec2 v_Uv;\nout vec4 out_Colour;\n"
                                   "float Field() { return texture(vn_BaseTexture, v_Uv).a; }\n"
                                   "float Ramp(float d) { return max(fwidth(d) * 0.7, 0.0001); }\n";

ShaderEntry Plain()
{
    ShaderEntry shader;
    shader.name = "__kz_sdf_shader";
    shader.vertex = SdfVertexStage();
    shader.pixel.samplers = {{"vn_BaseTexture", 0}};
    shader.pixel.body = std::string(kFieldHead) +
                        "void main() {\n"
                        "    float d = Field();\n"
                        "    float w = Ramp(d);\n"
                        "    float a = smoothstep(0.5 - w, 0.5 + w, d);\n"
                        "    out_Colour = vec4(v_Colour.rgb, v_Colour.a * a);\n"
                        "}\n";
    return shader;
}

ShaderEntry Effect()
{
    ShaderEntry shader;
    shader.name = "__kz_sdf_effect_shader";
    shader.vertex = SdfVertexStage();
    shader.pixel.blocks = {{"SdfEffectUniforms",
                            0,
                            {{"vn_SDF_Glow_Col", "vec4", 0},
                             {"vn_SDF_Outline_Col", "vec4", 0},
                             {"vn_SDF_Core_Col", "vec4", 0},
                             {"vn_SDF_Glow_MinMax", "vec2", 0},
                             {"vn_SDF_DrawGlow", "float", 0},
                             {"vn_SDF_DrawOutline", "float", 0},
                             {"vn_SDF_Outline_Thresh", "float", 0},
                             {"vn_SDF_Core_Thresh", "float", 0}}}};
    shader.pixel.samplers = {{"vn_BaseTexture", 0}};
    // Glow under outline under core, each laid over what is below it.
    shader.pixel.body = std::string(kFieldHead) +
                        "vec4 Over(vec4 below, vec3 colour, float alpha) {\n"
                        "    float a = alpha + below.a * (1.0 - alpha);\n"
                        "    vec3 c = (colour * alpha + below.rgb * below.a * (1.0 - alpha)) / max(a, 0.0001);\n"
                        "    return vec4(c, a);\n"
                        "}\n"
                        "void main() {\n"
                        "    float d = Field();\n"
                        "    float w = Ramp(d);\n"
                        "    vec4 result = vec4(0.0);\n"
                        "    if (vn_SDF_DrawGlow > 0.5) {\n"
                        "        float g = smoothstep(vn_SDF_Glow_MinMax.x, vn_SDF_Glow_MinMax.y, d);\n"
                        "        result = Over(result, vn_SDF_Glow_Col.rgb, vn_SDF_Glow_Col.a * g);\n"
                        "    }\n"
                        "    if (vn_SDF_DrawOutline > 0.5) {\n"
                        "        float o = smoothstep(vn_SDF_Outline_Thresh - w, vn_SDF_Outline_Thresh + w, d);\n"
                        "        result = Over(result, vn_SDF_Outline_Col.rgb, vn_SDF_Outline_Col.a * o);\n"
                        "    }\n"
                        "    float core = smoothstep(vn_SDF_Core_Thresh - w, vn_SDF_Core_Thresh + w, d);\n"
                        "    vec4 coreColour = vn_SDF_Core_Col * v_Colour;\n"
                        "    result = Over(result, coreColour.rgb, coreColour.a * core);\n"
                        "    out_Colour = vec4(result.rgb, result.a * v_Colour.a);\n"
                        "}\n";
    return shader;
}

ShaderEntry Blur()
{
    ShaderEntry shader;
    shader.name = "__kz_sdf_blur_shader";
    shader.vertex = SdfVertexStage();
    shader.pixel.blocks = {{"SdfBlurUniforms", 0, {{"vn_SDF_Blur_Col", "vec4", 0}, {"vn_SDF_Blur_MinMax", "vec2", 0}}}};
    shader.pixel.samplers = {{"vn_BaseTexture", 0}};
    shader.pixel.body = std::string(kFieldHead) +
                        "void main() {\n"
                        "    float d = Field();\n"
                        "    float w = Ramp(d);\n"
                        "    float a = smoothstep(vn_SDF_Blur_MinMax.x - w, vn_SDF_Blur_MinMax.y + w, d);\n"
                        "    out_Colour = vec4(vn_SDF_Blur_Col.rgb, vn_SDF_Blur_Col.a * a * v_Colour.a);\n"
                        "}\n";
    return shader;
}

} // namespace

std::vector<ShaderEntry> SdfShaders_Describe() { return {Plain(), Effect(), Blur()}; }

void SdfShaders_AddTo(GameDescription& game)
{
    for (ShaderEntry& shader : SdfShaders_Describe()) {
        const bool present = std::any_of(game.shaders.begin(), game.shaders.end(), [&](const auto& entry) {
            return entry.has_value() && entry->name == shader.name;
        });
        if (!present)
            game.shaders.push_back(std::move(shader));
    }
}
