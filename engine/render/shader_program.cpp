#include "engine/render/shader_program.h"

#include "engine/platform/console.h"
#include "engine/render/display.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBlockHeaderSize = 0x34;
constexpr size_t kBufferEntrySize = 20;
constexpr size_t kVariableEntrySize = 32;
constexpr size_t kTextureEntrySize = 12;
constexpr size_t kInputEntrySize = 20;
// Pixel-stage uniform blocks bind above the vertex stage's.
constexpr uint32_t kPixelBlockBindingBase = 14;
constexpr uint32_t kMatrixClassCode = 5;

struct ProgramTable {
    std::vector<ShaderProgram> programs;
};
ProgramTable g_programs;

uint32_t ReadBlockWord(const uint8_t* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

// A zero-terminated name at a block-relative offset; false when it runs out of the file.
bool ReadName(const uint8_t* file, size_t fileSize, size_t block, uint32_t relative, std::string* out)
{
    out->clear();
    if (relative == 0)
        return true;
    const size_t start = block + relative;
    if (start < block || start >= fileSize)
        return false;
    const void* end = std::memchr(file + start, 0, fileSize - start);
    if (end == nullptr)
        return false;
    out->assign(reinterpret_cast<const char*>(file + start), static_cast<const uint8_t*>(end) - (file + start));
    return true;
}

// The list's entries lie inside the file: count x size bytes at block + offset.
bool ListFits(size_t fileSize, size_t block, uint32_t offset, int32_t count, size_t entrySize)
{
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    const uint64_t start = uint64_t{block} + offset;
    const uint64_t bytes = uint64_t(static_cast<uint32_t>(count)) * entrySize;
    return start <= fileSize && bytes <= fileSize - start;
}

GLuint CompileStage(GLenum kind, const std::string& code, const char* what)
{
    const GLuint shader = glCreateShader(kind);
    const char* source = code.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    DebugConsole->Output("%s shader failed to compile:\n%s\n", what, log);
    glDeleteShader(shader);
    return 0;
}

// The GL side of a program: stages, link, blocks, samplers, device buffers.
// 0 on success, -1 or -2 as ShaderProgram_Create answers.
int32_t MakeDeviceObjects(ShaderProgram* program)
{
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, program->vertexBlock.code, "Vertex");
    if (vs == 0)
        return -1;
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, program->pixelBlock.code, "Fragment");
    if (fs == 0) {
        glDeleteShader(vs);
        return -2;
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        DebugConsole->Output("Shader program failed to link:\n%s\n", log);
        glDeleteProgram(id);
        return -2;
    }
    program->program = id;
    for (ShaderConstantBuffer& buffer : program->buffers) {
        glGenBuffers(1, &buffer.device);
        glBindBuffer(GL_UNIFORM_BUFFER, buffer.device);
        glBufferData(GL_UNIFORM_BUFFER, buffer.size, nullptr, GL_DYNAMIC_DRAW);
        if (!HResult_CheckGL("GR_D3D_Device->CreateBuffer", __FILE__, __LINE__)) {
            glDeleteBuffers(1, &buffer.device);
            buffer.device = 0;
        }
        buffer.dirty = true;
    }
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    const ShaderBlockList* blocks[2] = {&program->vertexBlock, &program->pixelBlock};
    for (int stage = 0; stage < 2; ++stage) {
        for (const ShaderBlockList::Buffer& buffer : blocks[stage]->buffers) {
            const GLuint index = glGetUniformBlockIndex(id, buffer.name.c_str());
            if (index != GL_INVALID_INDEX)
                glUniformBlockBinding(id, index, stage == 0 ? buffer.slot : kPixelBlockBindingBase + buffer.slot);
        }
    }
    glUseProgram(id);
    for (int stage = 0; stage < 2; ++stage) {
        for (const ShaderBlockList::Texture& texture : blocks[stage]->textures) {
            const GLint location = glGetUniformLocation(id, texture.name.c_str());
            if (location >= 0)
                glUniform1i(location, static_cast<GLint>(texture.slot));
        }
    }
    glUseProgram(0);
    return 0;
}

// The tables that are rebuilt with the device objects: samplers, uniforms, inputs.
void BuildProgramTables(ShaderProgram* program)
{
    program->samplers.clear();
    program->uniforms.clear();
    program->inputs.clear();
    const ShaderBlockList* blocks[2] = {&program->vertexBlock, &program->pixelBlock};
    for (int stage = 0; stage < 2; ++stage) {
        for (const ShaderBlockList::Texture& texture : blocks[stage]->textures)
            program->samplers.push_back(ShaderSampler{texture.name, static_cast<int32_t>(texture.slot), stage});
    }
    const int32_t vertexBuffers = static_cast<int32_t>(program->vertexBlock.buffers.size());
    const int32_t bufferCount = static_cast<int32_t>(program->buffers.size());
    for (int stage = 0; stage < 2; ++stage) {
        for (const ShaderBlockList::Variable& variable : blocks[stage]->variables) {
            const int64_t index = int64_t{variable.buffer} + (stage == 1 ? vertexBuffers : 0);
            if (index < 0 || index >= bufferCount)
                continue;
            const ShaderConstantBuffer& buffer = program->buffers[static_cast<size_t>(index)];
            // A variable that does not lie inside its block keeps no bytes to write.
            const uint64_t end = uint64_t{variable.offset} + variable.size;
            if (end > static_cast<uint64_t>(buffer.size))
                continue;
            ShaderUniform uniform;
            uniform.name = variable.name;
            uniform.buffer = static_cast<int32_t>(index);
            uniform.offset = static_cast<int32_t>(variable.offset);
            uniform.size = static_cast<int32_t>(variable.size);
            uniform.classCode = variable.classCode;
            uniform.columns = static_cast<int32_t>(std::min<uint32_t>(variable.columns, 4));
            uniform.rows = static_cast<int32_t>(std::min<uint32_t>(variable.rows, 4));
            uniform.elements = static_cast<int32_t>(std::min<uint32_t>(variable.elements, INT32_MAX));
            program->uniforms.push_back(std::move(uniform));
        }
    }
    for (const ShaderBlockList::Input& input : program->vertexBlock.inputs)
        program->inputs.push_back(ShaderInput{ShaderInput_UsageFromName(input.semantic.c_str()),
                                              static_cast<int32_t>(input.index)});
}

void ReleaseDevice(ShaderProgram* program, bool callGl)
{
    if (callGl) {
        if (program->program != 0)
            glDeleteProgram(program->program);
        for (ShaderConstantBuffer& buffer : program->buffers) {
            if (buffer.device != 0)
                glDeleteBuffers(1, &buffer.device);
        }
        InputLayoutCache_Release(&program->layouts);
    } else {
        InputLayoutCache_Forget(&program->layouts);
    }
    program->program = 0;
    for (ShaderConstantBuffer& buffer : program->buffers)
        buffer.device = 0;
    program->samplers.clear();
    program->uniforms.clear();
    program->inputs.clear();
}

} // namespace

bool ShaderBlock_Parse(const uint8_t* file, size_t fileSize, uint32_t blockOffset, ShaderBlockList* out,
                       std::string* reason, size_t* where)
{
    *where = blockOffset;
    const size_t block = blockOffset;
    if (block > fileSize || fileSize - block < kBlockHeaderSize) {
        *reason = "shader block header runs past the end of the file";
        return false;
    }
    const uint8_t* h = file + block;
    out->header = ReadBlockWord(h);
    const int32_t counts[5] = {static_cast<int32_t>(ReadBlockWord(h + 4)), static_cast<int32_t>(ReadBlockWord(h + 8)),
                               static_cast<int32_t>(ReadBlockWord(h + 12)), static_cast<int32_t>(ReadBlockWord(h + 16)),
                               static_cast<int32_t>(ReadBlockWord(h + 20))};
    const int32_t codeSize = static_cast<int32_t>(ReadBlockWord(h + 24));
    const uint32_t offsets[6] = {ReadBlockWord(h + 28), ReadBlockWord(h + 32), ReadBlockWord(h + 36),
                                 ReadBlockWord(h + 40), ReadBlockWord(h + 44), ReadBlockWord(h + 48)};
    const size_t sizes[5] = {kBufferEntrySize, kVariableEntrySize, kTextureEntrySize, 12, kInputEntrySize};
    static const char* const kListNames[5] = {"constant buffer", "variable", "texture binding", "list D", "input"};
    for (int list = 0; list < 5; ++list) {
        if (!ListFits(fileSize, block, offsets[list], counts[list], sizes[list])) {
            *where = block + 4 + 4 * static_cast<size_t>(list);
            *reason = std::string("shader ") + kListNames[list] + " list (count " + std::to_string(counts[list]) +
                      ") runs outside the file";
            return false;
        }
    }
    if (!ListFits(fileSize, block, offsets[5], codeSize, 1)) {
        *where = block + 24;
        *reason = "shader code (" + std::to_string(codeSize) + " bytes) runs outside the file";
        return false;
    }
    const auto nameError = [&](size_t field) {
        *where = field;
        *reason = "shader block name runs outside the file";
        return false;
    };
    for (int32_t i = 0; i < counts[0]; ++i) {
        const size_t at = block + offsets[0] + size_t(i) * kBufferEntrySize;
        ShaderBlockList::Buffer entry;
        if (!ReadName(file, fileSize, block, ReadBlockWord(file + at), &entry.name))
            return nameError(at);
        entry.slot = ReadBlockWord(file + at + 4);
        entry.words[0] = ReadBlockWord(file + at + 8);
        entry.words[1] = ReadBlockWord(file + at + 12);
        entry.size = ReadBlockWord(file + at + 16);
        if (entry.size > (1u << 16)) {
            *where = at + 16;
            *reason = "constant buffer of " + std::to_string(entry.size) + " bytes is larger than 64 KiB";
            return false;
        }
        out->buffers.push_back(std::move(entry));
    }
    for (int32_t i = 0; i < counts[1]; ++i) {
        const size_t at = block + offsets[1] + size_t(i) * kVariableEntrySize;
        ShaderBlockList::Variable entry;
        if (!ReadName(file, fileSize, block, ReadBlockWord(file + at), &entry.name))
            return nameError(at);
        entry.buffer = ReadBlockWord(file + at + 4);
        entry.offset = ReadBlockWord(file + at + 8);
        entry.size = ReadBlockWord(file + at + 12);
        entry.classCode = ReadBlockWord(file + at + 16);
        entry.columns = ReadBlockWord(file + at + 20);
        entry.rows = ReadBlockWord(file + at + 24);
        entry.elements = ReadBlockWord(file + at + 28);
        out->variables.push_back(std::move(entry));
    }
    for (int32_t i = 0; i < counts[2]; ++i) {
        const size_t at = block + offsets[2] + size_t(i) * kTextureEntrySize;
        ShaderBlockList::Texture entry;
        if (!ReadName(file, fileSize, block, ReadBlockWord(file + at), &entry.name))
            return nameError(at);
        entry.slot = ReadBlockWord(file + at + 4);
        entry.word = ReadBlockWord(file + at + 8);
        out->textures.push_back(std::move(entry));
    }
    for (int32_t i = 0; i < counts[4]; ++i) {
        const size_t at = block + offsets[4] + size_t(i) * kInputEntrySize;
        ShaderBlockList::Input entry;
        if (!ReadName(file, fileSize, block, ReadBlockWord(file + at), &entry.semantic))
            return nameError(at);
        entry.index = ReadBlockWord(file + at + 4);
        for (int w = 0; w < 3; ++w)
            entry.words[w] = ReadBlockWord(file + at + 8 + 4 * size_t(w));
        out->inputs.push_back(std::move(entry));
    }
    out->code.assign(reinterpret_cast<const char*>(file + block + offsets[5]), static_cast<size_t>(codeSize));
    // The text ends at its first zero byte.
    out->code.resize(std::strlen(out->code.c_str()));
    return true;
}

int32_t ShaderProgram_Create(ShaderBlockList vertex, ShaderBlockList pixel)
{
    ShaderProgram program;
    program.vertexBlock = std::move(vertex);
    program.pixelBlock = std::move(pixel);
    const ShaderBlockList* blocks[2] = {&program.vertexBlock, &program.pixelBlock};
    for (int stage = 0; stage < 2; ++stage) {
        for (const ShaderBlockList::Buffer& entry : blocks[stage]->buffers) {
            ShaderConstantBuffer buffer;
            buffer.slot = entry.slot;
            buffer.size = static_cast<int32_t>(entry.size);
            buffer.stage = stage;
            buffer.cpu.assign(entry.size, 0);
            program.buffers.push_back(std::move(buffer));
        }
    }
    if (!Display_HasDevice())
        return -1;
    const int32_t made = MakeDeviceObjects(&program);
    if (made != 0) {
        for (ShaderConstantBuffer& buffer : program.buffers) {
            if (buffer.device != 0)
                glDeleteBuffers(1, &buffer.device);
        }
        return made;
    }
    BuildProgramTables(&program);
    g_programs.programs.push_back(std::move(program));
    return static_cast<int32_t>(g_programs.programs.size()) - 1;
}

ShaderProgram* ShaderProgram_Get(int32_t index)
{
    return index >= 0 && index < ShaderProgram_Count() ? &g_programs.programs[static_cast<size_t>(index)] : nullptr;
}

int32_t ShaderProgram_Count() { return static_cast<int32_t>(g_programs.programs.size()); }

bool ShaderProgram_WriteUniform(ShaderProgram* program, int32_t handle, const void* data, int32_t bytes,
                                bool transposeMatrices)
{
    if (program == nullptr || handle < 0 || handle >= static_cast<int32_t>(program->uniforms.size()) || bytes < 0)
        return false;
    const ShaderUniform& uniform = program->uniforms[static_cast<size_t>(handle)];
    ShaderConstantBuffer& buffer = program->buffers[static_cast<size_t>(uniform.buffer)];
    uint8_t* target = buffer.cpu.data() + uniform.offset;
    const auto* source = static_cast<const uint8_t*>(data);
    const int32_t c = uniform.columns;
    const int32_t w = 4 * c;
    if (c != 4 && uniform.elements != 0 && uniform.rows == 1) {
        const int32_t k = w > 0 ? bytes / w : 0;
        if (k < 1) {
            RunnerConsole->Output("Trying to set too little data for shader uniform %s...\n", uniform.name.c_str());
            return true;
        }
        if (int64_t{k - 1} * 16 + w > uniform.size) {
            RunnerConsole->Output("Trying to set too much data for shader uniform %s...\n", uniform.name.c_str());
            return true;
        }
        for (int32_t i = 0; i < k; ++i)
            std::memcpy(target + 16 * size_t(i), source + size_t(i) * w, static_cast<size_t>(w));
        const int32_t rest = bytes - k * w;
        if (rest > 0 && int64_t{16} * k + rest <= uniform.size)
            std::memcpy(target + 16 * size_t(k), source + size_t(k) * w, static_cast<size_t>(rest));
    } else if (transposeMatrices && c == 4 && uniform.rows == 4 && uniform.classCode == kMatrixClassCode) {
        // Only the whole matrices that fit in the uniform are written.
        const int32_t matrices = std::min(bytes, uniform.size) / 64;
        for (int32_t m = 0; m < matrices; ++m) {
            float in[16];
            float out[16];
            std::memcpy(in, source + 64 * size_t(m), 64);
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    out[4 * j + i] = in[4 * i + j];
            std::memcpy(target + 64 * size_t(m), out, 64);
        }
    } else {
        std::memcpy(target, source, static_cast<size_t>(std::min(bytes, uniform.size)));
    }
    buffer.dirty = true;
    return true;
}

void ShaderProgram_UploadConstants(ShaderProgram* program)
{
    if (program == nullptr)
        return;
    for (ShaderConstantBuffer& buffer : program->buffers) {
        if (buffer.device == 0)
            continue;
        if (buffer.dirty) {
            glBindBuffer(GL_UNIFORM_BUFFER, buffer.device);
            glBufferSubData(GL_UNIFORM_BUFFER, 0, buffer.size, buffer.cpu.data());
            buffer.dirty = false;
        }
        glBindBufferBase(GL_UNIFORM_BUFFER, buffer.stage == 1 ? kPixelBlockBindingBase + buffer.slot : buffer.slot,
                         buffer.device);
    }
}

const InputLayout* ShaderProgram_GetInputLayout(ShaderProgram* program, uint32_t key)
{
    return program == nullptr ? nullptr : InputLayout_FindOrCreate(key, &program->layouts, program->inputs);
}

void ShaderPrograms_ReleaseDeviceObjects()
{
    const bool device = Display_HasDevice();
    for (ShaderProgram& program : g_programs.programs)
        ReleaseDevice(&program, device);
}

void ShaderPrograms_RecreateDeviceObjects()
{
    if (!Display_HasDevice())
        return;
    for (ShaderProgram& program : g_programs.programs) {
        if (program.program != 0)
            continue;
        if (MakeDeviceObjects(&program) != 0)
            continue;
        BuildProgramTables(&program);
    }
}

void ShaderPrograms_ForgetDeviceObjects()
{
    for (ShaderProgram& program : g_programs.programs)
        ReleaseDevice(&program, false);
}

void ShaderPrograms_FreeAll()
{
    ShaderPrograms_ReleaseDeviceObjects();
    g_programs = ProgramTable{};
}
