// The user primitive as scripts build it: the vertex limit, the minimum
// counts per kind, textures by id and by page entry (uv values mapped onto
// the entry's area), the refused texture values, and a second end.
#include "engine/draw/user_primitive.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/render/texture_value.h"
#include "tests/engine/draw/draw_fixture.h"

#include <vector>

namespace {

using UserPrimitive = DrawTest;

TEST_F(UserPrimitive, MinimumCountsPerKind)
{
    const struct {
        int32_t kind;
        int32_t vertices;
        int64_t drawn;
    } cases[] = {
        {1, 1, 1}, {1, 0, 0}, {2, 1, 0}, {2, 3, 2}, {3, 1, 0}, {3, 2, 2}, {4, 2, 0},
        {4, 7, 6}, {5, 2, 0}, {5, 3, 3}, {6, 5, 5}, {6, 2, 0}, {0, 6, 0}, {7, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.vertices << " vertices");
        Call("draw_primitive_begin", {static_cast<double>(c.kind)});
        for (int32_t i = 0; i < c.vertices; ++i)
            Call("draw_vertex", {static_cast<double>(i), static_cast<double>(i % 2)});
        Call("draw_primitive_end", {});
        const std::vector<RecordedBatch> batches = Batches();
        if (c.drawn == 0) {
            EXPECT_TRUE(batches.empty());
            continue;
        }
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].kind, c.kind);
        EXPECT_EQ(batches[0].format, 24u);
        EXPECT_EQ(batches[0].Count(), c.drawn);
    }
}

TEST_F(UserPrimitive, HoldsAtMostOneThousandAndOneVertices)
{
    Call("draw_primitive_begin", {1});
    for (int32_t i = 0; i < 1002; ++i)
        Call("draw_vertex", {static_cast<double>(i % 100), static_cast<double>(i / 100)});
    EXPECT_EQ(Primitive_GetInfo().vertexCount, 1001);
    Call("draw_primitive_end", {});
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].Count(), 1001);
    EXPECT_FLOAT_EQ(batches[0].V24(1000).x, 0.0f) << "the 1001st is kept, the 1002nd dropped";
    EXPECT_FLOAT_EQ(batches[0].V24(1000).y, 10.0f);
}

TEST_F(UserPrimitive, VertexColoursAndASecondEnd)
{
    Call("draw_set_colour", {0x00FF00});
    Call("draw_set_alpha", {0.5});
    Draw_SetCurrentDepth(7.0f);
    Call("draw_primitive_begin", {4});
    Call("draw_vertex", {0, 0});
    Call("draw_vertex_colour", {10, 0, 0x0000FF, 1});
    Call("draw_vertex_texture_colour", {10, 10, 0.5, 0.25, 0xFF0000, 2});
    Call("draw_primitive_end", {});
    Call("draw_primitive_end", {});
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].Count(), 6) << "the second end draws the same triangle again";
    const BatchVertex24 first = batches[0].V24(0);
    EXPECT_EQ(first.colour, 0x7F00FF00u);
    EXPECT_EQ(first.z, 7.0f);
    EXPECT_EQ(batches[0].V24(1).colour, 0xFF0000FFu);
    EXPECT_EQ(batches[0].V24(2).colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(batches[0].V24(2).u, 0.5f) << "a texture id or none keeps uv values as given";
    EXPECT_EQ(batches[0].texture, nullptr);
}

TEST_F(UserPrimitive, RefusedTextureValues)
{
    for (double value : {5.0, 12345678.0, 16384.0}) {
        Error_ClearLast();
        Call("draw_primitive_begin_texture", {4, value});
        EXPECT_STREQ(Error_GetLastText(), "Illegal texture supplied.") << value;
        EXPECT_EQ(Primitive_GetInfo().textureId, -1);
    }
    Error_ClearLast();
    Call("draw_primitive_begin_texture", {4, -1});
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(UserPrimitive, PageEntryMapsUvOntoItsArea)
{
    std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFFu);
    const int32_t page = Texture_CreateFromPixels(64, 32, pixels.data(), pixels.size() * 4, kFormatRGBA8);
    ASSERT_GE(page, 0);
    TexturePageEntry entry{16, 8, 32, 16, 0, 0, 32, 16, 32, 16, static_cast<int16_t>(page)};
    TexturePageEntry_Register(&entry);
    const int64_t value = TextureValue_FromPageEntry(&entry);
    RValue texture{};
    RValue_InitInt64(&texture, value);
    CallValues("draw_primitive_begin_texture", {Real(5), texture});
    EXPECT_TRUE(Primitive_GetInfo().pageEntry);
    Call("draw_vertex_texture", {0, 0, 0, 0});
    Call("draw_vertex_texture", {10, 0, 1, 0});
    Call("draw_vertex_texture", {10, 10, 1, 1});
    Call("draw_primitive_end", {});
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].texture, Texture_Find(page)->texture);
    EXPECT_FLOAT_EQ(batches[0].V24(0).u, 0.25f);
    EXPECT_FLOAT_EQ(batches[0].V24(0).v, 0.25f);
    EXPECT_FLOAT_EQ(batches[0].V24(2).u, 0.75f);
    EXPECT_FLOAT_EQ(batches[0].V24(2).v, 0.75f);
    TexturePageEntry_Unregister(&entry);
    Texture_Free(page);

    // A texture id that is ready textures the primitive by id.
    Call("draw_primitive_begin_texture", {4, static_cast<double>(WhiteTexture_Id())});
    EXPECT_EQ(Primitive_GetInfo().textureId, WhiteTexture_Id());
    EXPECT_FALSE(Primitive_GetInfo().pageEntry);
}

} // namespace
