// Texture pages (TXTR) with their images, and the embedded images (EMBI).
#include "tools/datafile/chunk_writers.h"
#include "tools/datafile/data_file_writer.h"

void Chunk_WriteTXTR(ChunkContext& context)
{
    const auto& pages = context.game.texturePages;
    ByteBuilder& out = context.out;
    std::vector<ByteBuilder::Label> records;
    std::vector<ByteBuilder::Label> images;
    out.PutU32(static_cast<uint32_t>(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i) {
        records.push_back(out.NewLabel());
        images.push_back(out.NewLabel());
        out.PutOffset(records.back());
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const TexturePageDescription& page = pages[i];
        if (page.width > 32767 || page.height > 32767)
            throw DataFileError(Path_Index("$.texturePages", i), "a page is at most 32767 pixels a side");
        out.Bind(records[i]);
        out.PutU32(page.flags);
        out.PutU32(page.mipLevels);
        out.PutU32(static_cast<uint32_t>(page.image.size()));
        out.PutU32(page.width);
        out.PutU32(page.height);
        out.PutU32(page.pageNumber);
        if (page.image.empty())
            out.PutU32(0);
        else
            out.PutOffset(images[i]);
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].image.empty())
            continue;
        out.Align(4);
        out.Bind(images[i]);
        out.PutBytes(pages[i].image.data(), pages[i].image.size());
    }
}

void Chunk_WriteEMBI(ChunkContext& context)
{
    const auto& images = context.game.embeddedImages;
    ByteBuilder& out = context.out;
    std::vector<ByteBuilder::Label> names;
    out.PutU32(1);
    out.PutU32(static_cast<uint32_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const EmbeddedImageDescription& image = images[i];
        names.push_back(out.NewLabel());
        out.PutOffset(names.back());
        if (image.texturePageEntry < 0) {
            out.PutU32(0);
            continue;
        }
        if (static_cast<size_t>(image.texturePageEntry) >= context.texturePageLabels.size())
            throw DataFileError(Path_Index("$.embeddedImages", i) + ".texturePageEntry",
                                "no texture page entry " + std::to_string(image.texturePageEntry));
        out.PutOffset(context.texturePageLabels[static_cast<size_t>(image.texturePageEntry)]);
    }
    for (size_t i = 0; i < images.size(); ++i) {
        out.Bind(names[i]);
        out.PutText(images[i].name);
        out.PutU8(0);
    }
}
