// Vertex formats and vertex buffers as scripts use them: building formats
// and their refusals, the strict writers' element search and order warning,
// the fast writers in format order, submission (ranges, chunks of whole
// primitives), freezing, fills and updates from binary buffers and other
// vertex buffers; and the faults mended on the way (fast writers that
// outgrew their buffer, stride-0 formats, a format deleted while a buffer is
// written with it).
#include "engine/buffers/buffer_table.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/object_base.h"
#include "tests/engine/draw/shader_fixture.h"

#include <cstring>

namespace {

class VertexBuiltins : public ShaderDrawTest {
protected:
    void TearDown() override
    {
        VertexBuffer_SelectHandlers(true);
        VertexBatch_SetObserver(nullptr);
        Buffer_FreeAll();
        ShaderDrawTest::TearDown();
    }
    // A format of the named adds ("position", "position_3d", "colour",
    // "normal", "texcoord") or customs ("custom:type:usage").
    int32_t Format(std::initializer_list<const char*> elements)
    {
        Invoke("vertex_format_begin", {});
        for (const char* element : elements) {
            if (std::strncmp(element, "custom:", 7) == 0) {
                const int type = element[7] - '0';
                const int usage = std::atoi(element + 9);
                Invoke("vertex_format_add_custom", {Real(type), Real(usage)});
            } else {
                Invoke((std::string("vertex_format_add_") + element).c_str(), {});
            }
        }
        return static_cast<int32_t>(Number(Invoke("vertex_format_end", {})));
    }
    static RValue Vb(int32_t id) { return Ref(kRefTypeVertexBuffer, id); }
    static RValue Fmt(int32_t handle) { return Ref(kRefTypeVertexFormat, handle); }
    int32_t NewBuffer() { return static_cast<int32_t>(Number(Invoke("vertex_create_buffer", {}))); }
    // A buffer of n position-colour vertices (a triangle-list grid).
    int32_t FilledBuffer(int32_t format, int32_t n)
    {
        const int32_t vb = NewBuffer();
        Invoke("vertex_begin", {Vb(vb), Fmt(format)});
        for (int32_t i = 0; i < n; ++i) {
            Invoke("vertex_position", {Vb(vb), Real(i % 7), Real(i / 7)});
            Invoke("vertex_colour", {Vb(vb), Real(0xFFFFFF), Real(1)});
        }
        Invoke("vertex_end", {Vb(vb)});
        return vb;
    }
    static void CountBatches(int32_t, GPUTexture*, uint32_t, const void*, int64_t count) { s_counts.push_back(count); }
    static inline std::vector<int64_t> s_counts;
};

TEST_F(VertexBuiltins, AFormatAddsUpItsElementsAndDescribesItself)
{
    const int32_t format = Format({"position_3d", "colour", "texcoord"});
    EXPECT_EQ(static_cast<uint32_t>(format), 0x1000000u);
    const VertexFormat* f = VertexFormat_Get(static_cast<uint32_t>(format));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stride, 24);
    EXPECT_EQ(f->elementMask, 7u);
    EXPECT_EQ(f->usageMask, 22u);
    const uint32_t offsets[] = {0, 12, 16};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f->elements[i].offset, offsets[i]);
        EXPECT_EQ(f->elements[i].bit, 1u << i);
    }
    Outcome info = Invoke("vertex_format_get_info", {Fmt(format)});
    ASSERT_EQ(RValue_GetKind(&info.result), static_cast<uint32_t>(VALUE_OBJECT));
    KZObjectBase* object = info.result.obj;
    EXPECT_EQ(KZObjectBase_FindMember(object, "stride")->real, 24.0);
    EXPECT_EQ(KZObjectBase_FindMember(object, "num_elements")->real, 3.0);
    const RValue* elements = KZObjectBase_FindMember(object, "elements");
    ASSERT_EQ(RValue_GetKind(elements), static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(elements->arr->length, 3);
    const double expected[3][4] = {{1, 3, 12, 0}, {2, 5, 4, 12}, {4, 2, 8, 16}};
    const char* names[4] = {"usage", "type", "size", "offset"};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(KZObjectBase_FindMember(elements->arr->items[i].obj, names[k])->real, expected[i][k])
                << i << " " << names[k];
    RValue_Release(&info.result);
    const Outcome missing = Invoke("vertex_format_get_info", {Real(123)});
    EXPECT_EQ(RValue_GetKind(&missing.result), static_cast<uint32_t>(VALUE_UNDEFINED));
}

TEST_F(VertexBuiltins, TextureCoordinatesCountTheirSemanticIndices)
{
    const int32_t format = Format({"texcoord", "custom:4:5", "texcoord"});
    const VertexFormat* f = VertexFormat_Get(static_cast<uint32_t>(format));
    ASSERT_EQ(f->inputElements.size(), 3u);
    EXPECT_EQ(f->elements[1].usage, 4u) << "blend weights are stored as texture coordinates";
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(f->inputElements[i].semanticIndex, i);
}

TEST_F(VertexBuiltins, RefusedAddsLeaveTheFormatAsItWas)
{
    struct Case {
        const char* builtin;
        std::vector<double> args;
        bool begun;
        const char* message;
    } const cases[] = {
        {"vertex_format_add_custom", {0, 1}, true, "vertex_format_add_custom(): illegal types"},
        {"vertex_format_add_custom", {1, 15}, true, "vertex_format_add_custom(): illegal usage"},
        {"vertex_format_add_custom", {7, 99}, true, "vertex_format_add_custom(): illegal types"},
        {"vertex_format_add_custom", {1, 1}, false, "vertex_format_add_custom(): haven't started a new format."},
        {"vertex_format_add_normal", {}, false, "vertex_format_add_normal(): haven't started a new format."},
        {"vertex_format_add_color", {}, false, "vertex_format_add_colour(): haven't started a new format."},
        {"vertex_format_add_texcoord", {}, false, "vertex_format_add_textcoord(): haven't started a new format."},
        {"vertex_format_end", {}, false, "vertex_format_end(): Can't end format, you haven't started one yet."},
    };
    for (const Case& c : cases) {
        if (c.begun)
            Invoke("vertex_format_begin", {});
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(Real(a));
        EXPECT_EQ(Invoke(c.builtin, std::move(args)).error, c.message) << c.builtin;
        if (c.begun) {
            EXPECT_TRUE(VertexFormat_Builder().format->elements.empty());
            Invoke("vertex_format_end", {});
        }
    }
    Invoke("vertex_format_begin", {});
    Invoke("vertex_format_add_position", {});
    EXPECT_EQ(Invoke("vertex_format_begin", {}).error,
              "vertex_format_begin(): Can't start a new format, still creating another one.");
    EXPECT_EQ(VertexFormat_Builder().format->elements.size(), 1u);
    Invoke("vertex_format_end", {});
}

TEST_F(VertexBuiltins, ThirtyTwoElementsAndNoMore)
{
    Invoke("vertex_format_begin", {});
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(Invoke("vertex_format_add_normal", {}).error, "") << i;
    EXPECT_EQ(Invoke("vertex_format_add_normal", {}).error, "vertex_format_add_normal(): Too many elements");
    EXPECT_EQ(Invoke("vertex_format_add_custom", {Real(1), Real(1)}).error,
              "vertex_format_add_custom(): Too many elements");
    EXPECT_EQ(VertexFormat_Builder().format->elements.size(), 32u);
    Invoke("vertex_format_end", {});
}

TEST_F(VertexBuiltins, EqualFormatsHaveTheirOwnHandlesAndDeletedOnesAreGone)
{
    const int32_t a = Format({"position", "colour"});
    const int32_t b = Format({"position", "colour"});
    EXPECT_NE(a, b);
    EXPECT_TRUE(VertexFormat_Equals(*VertexFormat_Get(uint32_t(a)), *VertexFormat_Get(uint32_t(b))));
    ASSERT_NE(VertexFormat_Get(uint32_t(a)), nullptr);
    Invoke("vertex_format_delete", {Fmt(a)});
    EXPECT_EQ(VertexFormat_Get(uint32_t(a)), nullptr) << "the lookup cache forgot it";
    EXPECT_EQ(Invoke("vertex_format_delete", {Fmt(a)}).error, "");
    EXPECT_EQ(Invoke("vertex_format_delete", {Real(0x1000099)}).error, "");
    EXPECT_EQ(VertexFormat_RegisteredCount(), 1);
}

TEST_F(VertexBuiltins, DeletingTheFormatBeingWrittenEndsTheWriting)
{
    const int32_t format = Format({"position", "colour"});
    const int32_t vb = NewBuffer();
    Invoke("vertex_begin", {Vb(vb), Fmt(format)});
    Invoke("vertex_position", {Vb(vb), Real(1), Real(2)});
    Invoke("vertex_format_delete", {Fmt(format)});
    EXPECT_EQ(Invoke("vertex_colour", {Vb(vb), Real(0), Real(1)}).error,
              "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    VertexBuffer_SelectHandlers(false);
    Invoke("vertex_colour", {Vb(vb), Real(0), Real(1)});
    EXPECT_EQ(VertexBuffer_Get(vb)->usedBytes, 0u) << "the fast writer has no format to write with";
}

TEST_F(VertexBuiltins, StrictWritersSearchTheFormatAndWarnOutOfOrder)
{
    const int32_t format = Format({"position_3d", "colour", "texcoord"});
    const int32_t vb = NewBuffer();
    Invoke("vertex_begin", {Vb(vb), Fmt(format)});
    Invoke("vertex_position_3d", {Vb(vb), Real(1), Real(2), Real(3)});
    const Outcome early = Invoke("vertex_texcoord", {Vb(vb), Real(0.5), Real(0.5)});
    EXPECT_EQ(early.printed, "warning - vertex_texcoord - vertex buffer is being filled out of order, should be "
                             "filled in same order as format declaration\n");
    EXPECT_EQ(Invoke("vertex_position_3d", {Vb(vb), Real(1), Real(2), Real(3)}).error,
              "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(Invoke("vertex_normal", {Vb(vb), Real(0), Real(0), Real(1)}).error,
              "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    EXPECT_EQ(VertexBuffer_Get(vb)->vertexCount, 0);
    EXPECT_EQ(Invoke("vertex_end", {Vb(vb)}).error, "Must finish writing vertex before end.");
    Invoke("vertex_colour", {Vb(vb), Real(0x0000FF), Real(0.5)});
    EXPECT_EQ(VertexBuffer_Get(vb)->vertexCount, 1);
    uint32_t colour = 0;
    std::memcpy(&colour, VertexBuffer_Get(vb)->data.data() + 12, 4);
    EXPECT_EQ(colour, 0x7F0000FFu);
    EXPECT_EQ(Invoke("vertex_end", {Vb(vb)}).error, "");
    EXPECT_EQ(Invoke("vertex_position", {Vb(vb), Real(0), Real(0)}).error,
              "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    EXPECT_EQ(Invoke("vertex_position", {Vb(vb), Real(0)}).error, "VERTEX BUILDER: Illegal argument count");
    EXPECT_EQ(Invoke("vertex_position", {Vb(77), Real(0), Real(0)}).error,
              "VERTEX BUILDER: Illegal vertex buffer specified.");
}

TEST_F(VertexBuiltins, ColourWordsClampTheirAlpha)
{
    struct Case {
        double alpha;
        uint32_t word;
    } const cases[] = {{0.5, 0x7F0000FFu}, {2.0, 0xFF0000FFu}, {-1.0, 0x000000FFu}, {1.0, 0xFF0000FFu}};
    for (const Case& c : cases)
        EXPECT_EQ(VertexBuffer_ColourWord(0xAB0000FFu, static_cast<float>(c.alpha)), c.word) << c.alpha;
}

TEST_F(VertexBuiltins, TypedWritersFillTheNextElementOfTheirType)
{
    const int32_t format = Format({"custom:2:4", "custom:2:3", "custom:6:6"});
    const int32_t vb = NewBuffer();
    Invoke("vertex_begin", {Vb(vb), Fmt(format)});
    Invoke("vertex_float2", {Vb(vb), Real(1), Real(2)});
    Invoke("vertex_float2", {Vb(vb), Real(3), Real(4)});
    Invoke("vertex_ubyte4", {Vb(vb), Real(1), Real(2), Real(259), Real(4)});
    EXPECT_EQ(VertexBuffer_Get(vb)->vertexCount, 1);
    float values[4] = {};
    std::memcpy(values, VertexBuffer_Get(vb)->data.data(), 16);
    EXPECT_EQ(values[2], 3.0f);
    EXPECT_EQ(VertexBuffer_Get(vb)->data[18], 3) << "the low 8 bits";
}

TEST_F(VertexBuiltins, FastWritersGoInFormatOrderAndCountWholeVertices)
{
    const int32_t format = Format({"position", "colour", "texcoord"});
    const int32_t vb = NewBuffer();
    VertexBuffer_SelectHandlers(false);
    Invoke("vertex_begin", {Vb(vb), Fmt(format)});
    Invoke("vertex_position", {Vb(vb), Real(1), Real(2)});
    EXPECT_EQ(Invoke("vertex_end", {Vb(vb)}).error, "") << "fast writes leave no partly written mask";
    EXPECT_EQ(VertexBuffer_Get(vb)->vertexCount, 0);
    // Missing, unbegun and frozen buffers are skipped.
    Invoke("vertex_position", {Vb(55), Real(1), Real(2)});
    Invoke("vertex_position", {Vb(vb), Real(1), Real(2)});
    EXPECT_EQ(VertexBuffer_Get(vb)->usedBytes, 8u);
}

TEST_F(VertexBuiltins, FastWritersGrowForTheElementTheyWrite)
{
    const int32_t format = Format({"custom:1:4"});  // stride 4
    const int32_t vb = static_cast<int32_t>(Number(Invoke("vertex_create_buffer_ext", {Real(16)})));
    EXPECT_EQ(VertexBuffer_Get(vb)->capacity, 256u);
    VertexBuffer_SelectHandlers(false);
    Invoke("vertex_begin", {Vb(vb), Fmt(format)});
    for (int i = 0; i < 100; ++i)
        Invoke("vertex_float4", {Vb(vb), Real(i), Real(i), Real(i), Real(i)});
    const VertexBuffer* buffer = VertexBuffer_Get(vb);
    EXPECT_EQ(buffer->usedBytes, 1600u);
    EXPECT_GE(buffer->data.size(), 1600u);
    float last = 0.0f;
    std::memcpy(&last, buffer->data.data() + 1596, 4);
    EXPECT_EQ(last, 99.0f);
}

TEST_F(VertexBuiltins, SubmittedRangesAndChunksOfWholePrimitives)
{
    const int32_t format = Format({"position", "colour"});
    VertexBatch_SetObserver(&VertexBuiltins::CountBatches);
    const int32_t fifty = FilledBuffer(format, 50);
    struct Case {
        double first;
        double count;
        std::vector<int64_t> drawn;
    } const ranges[] = {{10, 100, {40}}, {60, 10, {}}, {0, -1, {50}}, {49, 5, {1}}};
    for (const Case& c : ranges) {
        s_counts.clear();
        EXPECT_EQ(Invoke("vertex_submit_ext", {Vb(fifty), Real(1), Real(-1), Real(c.first), Real(c.count)}).error, "");
        VertexBatch_Flush();
        EXPECT_EQ(s_counts, c.drawn) << c.first;
    }
    EXPECT_EQ(Invoke("vertex_submit_ext", {Vb(fifty), Real(1), Real(-1), Real(-1), Real(2)}).error,
              "vertex_submit_ext: offset cannot be a negative number!");
    EXPECT_EQ(Invoke("vertex_submit", {Vb(fifty), Real(7), Real(-1)}).error, "vertex_submit: Primitive type error.");

    // 40,000 vertices of stride 24 (position 3d, colour, uv), written as one fill.
    const int32_t big = Format({"position_3d", "colour", "texcoord"});
    const int32_t binary = Buffer_Create(40000 * 24, 1, 1);
    Buffer_Get(binary)->m_usedSize = 40000 * 24;
    const int32_t vb = static_cast<int32_t>(
        Number(Invoke("vertex_create_buffer_from_buffer", {Ref(kRefTypeBuffer, binary), Fmt(big)})));
    ASSERT_EQ(VertexBuffer_Get(vb)->vertexCount, 40000);
    s_counts.clear();
    Invoke("vertex_submit", {Vb(vb), Real(4), Real(-1)});
    VertexBatch_Flush();
    EXPECT_EQ(s_counts, (std::vector<int64_t>{16383, 16383, 7234}));
    s_counts.clear();
    const Outcome strip = Invoke("vertex_submit", {Vb(vb), Real(5), Real(-1)});
    VertexBatch_Flush();
    EXPECT_NE(strip.printed.find("vertex_submit()::size exceeds maximum allowable size"), std::string::npos);
    EXPECT_TRUE(s_counts.empty());
}

TEST_F(VertexBuiltins, FrozenBuffersKeepTheirSizeAndCountAndRefuseWriting)
{
    const int32_t format = Format({"position", "colour"});
    const int32_t vb = FilledBuffer(format, 9);
    const double size = Number(Invoke("vertex_get_buffer_size", {Vb(vb)}));
    EXPECT_EQ(Number(Invoke("vertex_freeze", {Vb(vb)})), 0.0);
    EXPECT_EQ(Number(Invoke("vertex_get_buffer_size", {Vb(vb)})), size);
    EXPECT_EQ(Number(Invoke("vertex_get_number", {Vb(vb)})), 9.0);
    EXPECT_EQ(Invoke("vertex_begin", {Vb(vb), Fmt(format)}).error, "Illegal vertex buffer specified");
    EXPECT_EQ(Invoke("vertex_freeze", {Vb(vb)}).error, "vertex_freeze: Illegal vertex buffer specified.");
    EXPECT_EQ(Invoke("vertex_submit", {Vb(vb), Real(6), Real(-1)}).error, "vertex_submit: Primitive type error.");
    const int32_t empty = NewBuffer();
    Invoke("vertex_begin", {Vb(empty), Fmt(format)});
    Invoke("vertex_end", {Vb(empty)});
    EXPECT_EQ(Number(Invoke("vertex_freeze", {Vb(empty)})), -1.0) << "no vertices: no device buffer of 0 bytes";
}

TEST_F(VertexBuiltins, FillsAndUpdatesFromBinaryBuffers)
{
    const int32_t stride24 = Format({"position_3d", "colour", "texcoord"});
    const int32_t hundred = Buffer_Create(100, 1, 1);
    Buffer_Get(hundred)->m_usedSize = 100;
    const int32_t vb = static_cast<int32_t>(
        Number(Invoke("vertex_create_buffer_from_buffer", {Ref(kRefTypeBuffer, hundred), Fmt(stride24)})));
    EXPECT_EQ(VertexBuffer_Get(vb)->vertexCount, 4);
    EXPECT_EQ(VertexBuffer_Get(vb)->usedBytes, 100u);
    EXPECT_EQ(Invoke("vertex_create_buffer_from_buffer_ext",
                     {Ref(kRefTypeBuffer, hundred), Fmt(stride24), Real(8), Real(-1)})
                  .error,
              "vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
    const int32_t none = Format({});
    EXPECT_EQ(Invoke("vertex_create_buffer_from_buffer", {Ref(kRefTypeBuffer, hundred), Fmt(none)}).error,
              "vertex_create_buffer_from_buffer: could not create vertex buffer");
    EXPECT_EQ(Invoke("vertex_create_buffer_from_buffer", {Real(9), Fmt(stride24)}).error,
              "vertex_create_buffer_from_buffer: specified buffer doesn't exists");

    const int32_t float2 = Format({"custom:2:4"});
    const int32_t small = static_cast<int32_t>(
        Number(Invoke("vertex_create_buffer_from_buffer", {Ref(kRefTypeBuffer, hundred), Fmt(float2)})));
    struct Case {
        std::vector<double> args;
        const char* message;
    } const cases[] = {
        {{2}, "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element"},
        {{4, 0, 6}, "vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element"},
        {{-4}, "vertex_update_buffer_from_buffer: destination offset must be a positive number"},
        {{4, -1}, "vertex_update_buffer_from_buffer: source offset must be a positive number"},
        {{200, 0, 8}, ""},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args{Vb(small), Real(c.args[0]), Ref(kRefTypeBuffer, hundred)};
        for (size_t i = 1; i < c.args.size(); ++i)
            args.push_back(Real(c.args[i]));
        EXPECT_EQ(Invoke("vertex_update_buffer_from_buffer", std::move(args)).error, c.message) << c.args[0];
    }
    EXPECT_EQ(VertexBuffer_Get(small)->vertexCount, 26) << "(200 + 8) / 8";
}

TEST_F(VertexBuiltins, UpdatingFromAVertexBufferAdoptsItsFormat)
{
    const int32_t format = Format({"position", "colour"});
    const int32_t source = FilledBuffer(format, 6);
    const int32_t destination = NewBuffer();
    EXPECT_EQ(Invoke("vertex_update_buffer_from_vertex", {Vb(destination), Real(2), Vb(source)}).error, "");
    const VertexBuffer* d = VertexBuffer_Get(destination);
    EXPECT_EQ(d->contentsFormatHandle, format);
    EXPECT_EQ(d->vertexCount, 8);
    EXPECT_EQ(std::memcmp(d->data.data() + 24, VertexBuffer_Get(source)->data.data(), 6 * 12), 0);
    EXPECT_EQ(Invoke("vertex_update_buffer_from_vertex", {Vb(source), Real(0), Vb(source)}).error,
              "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer");
    const int32_t other = FilledBuffer(Format({"position", "colour", "texcoord"}), 0);
    EXPECT_EQ(Invoke("vertex_update_buffer_from_vertex", {Vb(other), Real(0), Vb(source)}).error,
              "vertex_update_buffer_from_vertex: source and destination vertex buffers must use the same vertex "
              "format");
}

TEST_F(VertexBuiltins, AFrozenBufferDrawsTheSameImageAsItsCopy)
{
    const int32_t format = Format({"position", "colour"});
    const int32_t vb = NewBuffer();
    Invoke("vertex_begin", {Vb(vb), Fmt(format)});
    const double tri[6][3] = {{10, 10, 0x0000FF}, {110, 20, 0x00FF00}, {30, 100, 0xFF0000},
                              {70, 70, 0xFFFFFF}, {120, 120, 0x00FFFF}, {60, 120, 0xFF00FF}};
    for (const auto& v : tri) {
        Invoke("vertex_position", {Vb(vb), Real(v[0]), Real(v[1])});
        Invoke("vertex_colour", {Vb(vb), Real(v[2]), Real(1)});
    }
    Invoke("vertex_end", {Vb(vb)});
    Graphics_Clear(0xFF000000u, 1.0f, 3);
    Invoke("vertex_submit", {Vb(vb), Real(4), Real(-1)});
    const RgbaImage copied = Screen();
    EXPECT_TRUE(Golden_Matches("vertex_buffer_triangles", copied));
    ASSERT_EQ(Number(Invoke("vertex_freeze", {Vb(vb)})), 0.0);
    Graphics_Clear(0xFF000000u, 1.0f, 3);
    Invoke("vertex_submit", {Vb(vb), Real(4), Real(-1)});
    const RgbaImage frozen = Screen();
    EXPECT_EQ(frozen.pixels, copied.pixels);
}

} // namespace

namespace {

TEST_F(VertexBuiltins, AFilledBufferDrawsTheSameFrozenAndCopied)
{
    const int32_t format = Format({"position", "colour"});
    struct V {
        float x, y;
        uint32_t colour;
    };
    std::vector<V> vertices;
    uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFu; };
    for (int i = 0; i < 3000; ++i) {
        const float x = static_cast<float>(next() % 120), y = static_cast<float>(next() % 120);
        const uint32_t c = 0xFF000000u | (next() * 2654435761u & 0xFFFFFFu);
        vertices.push_back({x, y, c});
        vertices.push_back({x + 8, y, c});
        vertices.push_back({x, y + 8, c});
    }
    const int32_t binary = Buffer_Create(static_cast<int32_t>(vertices.size() * sizeof(V)), 1, 1);
    std::memcpy(Buffer_Get(binary)->m_data, vertices.data(), vertices.size() * sizeof(V));
    Buffer_Get(binary)->m_usedSize = static_cast<int32_t>(vertices.size() * sizeof(V));
    const int32_t vb = static_cast<int32_t>(
        Number(Invoke("vertex_create_buffer_from_buffer", {Ref(kRefTypeBuffer, binary), Fmt(format)})));
    // Submitted three times, with a frame between.
    const auto draw = [&] {
        Graphics_Clear(0xFF000000u, 1.0f, 3);
        for (int i = 0; i < 3; ++i)
            Invoke("vertex_submit", {Vb(vb), Real(4), Real(-1)});
        const RgbaImage image = Screen();
        End_Frame(false);
        Start_Frame();
        Graphics_SetView2D(0.0f, 0.0f, kWidth, kHeight, 0.0f);
        return image;
    };
    const RgbaImage copied = draw();
    ASSERT_EQ(Number(Invoke("vertex_freeze", {Vb(vb)})), 0.0);
    const RgbaImage frozen = draw();
    EXPECT_EQ(frozen.pixels, copied.pixels);
}

} // namespace
