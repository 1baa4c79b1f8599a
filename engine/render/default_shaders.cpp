#include "engine/render/default_shaders.h"

#include "engine/platform/console.h"
#include "engine/render/display.h"

#include <epoxy/gl.h>

#include <string>

namespace {

struct ShaderObjects {
    GLuint programs[kShaderPairCount] = {};
    GLuint vaos[kLayoutCount] = {};
    GLuint vaoBuffer[kLayoutCount] = {};
};

ShaderObjects g_shaders;

// Matrices arrive as the engine stores them (row-major, row vectors); read
// column-major they are the transpose, so M * v is the row-vector product.
const char* const kVertexCommon = R"(#version 330 core
layout(std140) uniform ModelViewProjectionConstantBuffer {
    mat4 worldmat;
    mat4 worldviewmat;
    mat4 worldviewprojmat;
};
layout(std140) uniform MaterialConstantBuffer {
    int lightingenable;
    int fogenable;
    float fogstart;
    float rcpfogrange;
};
struct Light {
    vec3 posdir;
    float range;
    vec4 diffusecol;
};
layout(std140) uniform LightingConstantBuffer {
    vec4 ambientcol;
    Light m_dirlights[8];
    Light m_pointlights[8];
};
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec4 in_Colour;
layout(location = 2) in vec2 in_TexCoord;
layout(location = 3) in vec3 in_Normal;
out vec4 v_Colour;
out vec3 v_TexCoord;
float FogValue(vec4 position)
{
    return fogenable != 0 ? ((worldviewmat * position).z - fogstart) * rcpfogrange : 0.0;
}
)";

const char* const kColourVertex = R"(
void main()
{
    vec4 position = vec4(in_Position, 1.0);
    gl_Position = worldviewprojmat * position;
    v_Colour = in_Colour;
    v_TexCoord = vec3(FogValue(position), 0.0, 0.0);
}
)";

const char* const kTextureVertex = R"(
void main()
{
    vec4 position = vec4(in_Position, 1.0);
    gl_Position = worldviewprojmat * position;
    v_Colour = in_Colour;
    v_TexCoord = vec3(in_TexCoord, FogValue(position));
}
)";

const char* const kLitVertex = R"(
void main()
{
    vec4 position = vec4(in_Position, 1.0);
    gl_Position = worldviewprojmat * position;
    vec4 colour = in_Colour;
    if (lightingenable != 0) {
        vec3 n = normalize(mat3(worldmat) * in_Normal);
        vec3 p = (worldmat * position).xyz;
        vec3 sum = vec3(0.0);
        for (int i = 0; i < 8; ++i)
            sum += max(0.0, dot(-n, m_dirlights[i].posdir)) * m_dirlights[i].diffusecol.rgb;
        for (int i = 0; i < 8; ++i) {
            vec3 d = p - m_pointlights[i].posdir;
            float distance = length(d);
            if (distance < m_pointlights[i].range)
                sum += max(0.0, dot(-n, d / distance)) * m_pointlights[i].diffusecol.rgb;
        }
        colour.rgb = min(sum * colour.rgb + ambientcol.rgb, vec3(1.0));
    }
    v_Colour = colour;
    v_TexCoord = vec3(in_TexCoord, FogValue(position));
}
)";

const char* const kPixelCommon = R"(#version 330 core
layout(std140) uniform PixelMaterialConstantBuffer {
    int fogenable;
    float fogcol_r;
    float fogcol_g;
    float fogcol_b;
    int alphatestenable;
    float alpharef;
    float pad0;
    float pad1;
} pixel;
uniform sampler2D simpleTexture;
in vec4 v_Colour;
in vec3 v_TexCoord;
out vec4 out_Colour;
vec4 Finish(vec4 c, float fog)
{
    if (pixel.alphatestenable != 0 && pixel.alpharef >= c.a)
        discard;
    if (pixel.fogenable != 0)
        c.rgb = c.rgb + clamp(fog, 0.0, 1.0) * (vec3(pixel.fogcol_r, pixel.fogcol_g, pixel.fogcol_b) - c.rgb);
    return c;
}
)";

const char* const kColourPixel = R"(
void main() { out_Colour = Finish(v_Colour, v_TexCoord.x); }
)";

const char* const kTexturePixel = R"(
void main() { out_Colour = Finish(texture(simpleTexture, v_TexCoord.xy) * v_Colour, v_TexCoord.z); }
)";

GLuint Compile(GLenum kind, const char* common, const char* body)
{
    const GLuint shader = glCreateShader(kind);
    const char* sources[] = {common, body};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        DebugConsole->Output("default shader failed to compile: %s\n", log);
    }
    return shader;
}

GLuint LinkProgram(const char* vertexBody, const char* pixelBody)
{
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexCommon, vertexBody);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, kPixelCommon, pixelBody);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        DebugConsole->Output("default shader failed to link: %s\n", log);
        glDeleteProgram(program);
        return 0;
    }
    const struct {
        const char* name;
        GLuint binding;
    } blocks[] = {{"ModelViewProjectionConstantBuffer", kBlockTransform},
                  {"MaterialConstantBuffer", kBlockVertexMaterial},
                  {"LightingConstantBuffer", kBlockLighting},
                  {"PixelMaterialConstantBuffer", kBlockPixelMaterial}};
    for (const auto& block : blocks) {
        const GLuint index = glGetUniformBlockIndex(program, block.name);
        if (index != GL_INVALID_INDEX)
            glUniformBlockBinding(program, index, block.binding);
    }
    glUseProgram(program);
    const GLint sampler = glGetUniformLocation(program, "simpleTexture");
    if (sampler >= 0)
        glUniform1i(sampler, 0);
    glUseProgram(0);
    return program;
}

void Attribute(GLuint location, GLint size, GLenum type, GLboolean normalised, GLsizei stride, uintptr_t offset)
{
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, type, normalised, stride, reinterpret_cast<const void*>(offset));
}

} // namespace

bool DefaultShaders_Create()
{
    DefaultShaders_Release();
    g_shaders.programs[kShaderColour] = LinkProgram(kColourVertex, kColourPixel);
    g_shaders.programs[kShaderTexture] = LinkProgram(kTextureVertex, kTexturePixel);
    g_shaders.programs[kShaderNormal] = LinkProgram(kTextureVertex, kTexturePixel);
    g_shaders.programs[kShaderLitNormal] = LinkProgram(kLitVertex, kTexturePixel);
    glGenVertexArrays(kLayoutCount, g_shaders.vaos);
    HResult_CheckGL("GR_D3D_Device->CreateInputLayout", __FILE__, __LINE__);
    for (GLuint program : g_shaders.programs) {
        if (program == 0)
            return false;
    }
    return true;
}

void DefaultShaders_Release()
{
    if (Display_HasDevice()) {
        for (GLuint& program : g_shaders.programs) {
            if (program != 0)
                glDeleteProgram(program);
        }
        glDeleteVertexArrays(kLayoutCount, g_shaders.vaos);
    }
    g_shaders = ShaderObjects{};
}

void DefaultShaders_Forget() { g_shaders = ShaderObjects{}; }

unsigned DefaultShaders_Program(DefaultShaderPair pair) { return g_shaders.programs[pair]; }

unsigned DefaultShaders_BindLayout(BuiltinLayout layout, unsigned buffer)
{
    const GLuint vao = g_shaders.vaos[layout];
    glBindVertexArray(vao);
    if (g_shaders.vaoBuffer[layout] == buffer)
        return vao;
    g_shaders.vaoBuffer[layout] = buffer;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    switch (layout) {
    case kLayout16:
        Attribute(0, 3, GL_FLOAT, GL_FALSE, 16, 0);
        Attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, 12);
        glDisableVertexAttribArray(2);
        glDisableVertexAttribArray(3);
        glVertexAttrib2f(2, 0.0f, 0.0f);
        glVertexAttrib3f(3, 0.0f, 0.0f, 0.0f);
        break;
    case kLayout24:
        Attribute(2, 2, GL_FLOAT, GL_FALSE, 24, 0);
        Attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, 8);
        Attribute(0, 3, GL_FLOAT, GL_FALSE, 24, 12);
        glDisableVertexAttribArray(3);
        glVertexAttrib3f(3, 0.0f, 0.0f, 0.0f);
        break;
    case kLayout36:
        Attribute(0, 3, GL_FLOAT, GL_FALSE, 36, 0);
        Attribute(3, 3, GL_FLOAT, GL_FALSE, 36, 12);
        Attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 36, 24);
        Attribute(2, 2, GL_FLOAT, GL_FALSE, 36, 28);
        break;
    default: break;
    }
    return vao;
}
