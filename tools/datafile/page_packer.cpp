#include "tools/datafile/page_packer.h"

#include "tools/datafile/chunk_writers.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/qoi_encoder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

constexpr int32_t kLargestSide = 32767;

struct Trimmed {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 1;
    int32_t height = 1;
};

struct Placement {
    int32_t page = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// The opaque bounds; a fully transparent image keeps its top-left pixel.
Trimmed Trim(const PackImage& image)
{
    int32_t left = image.width;
    int32_t top = image.height;
    int32_t right = -1;
    int32_t bottom = -1;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            if (image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + 3] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Shelf packing: the images tallest first, left to right along a shelf, a
// new shelf below when a row is full and a new page when the page is.
struct Shelves {
    int32_t pageSize;
    int32_t padding;
    std::vector<int32_t> pageWidths;
    std::vector<int32_t> pageHeights;
    int32_t shelfY = 0;
    int32_t shelfHeight = 0;
    int32_t cursorX = 0;

    Placement Place(int32_t width, int32_t height)
    {
        if (width > pageSize || height > pageSize) {
            // A page of its own, exactly its size.
            pageWidths.push_back(width);
            pageHeights.push_back(height);
            openPage = -1;
            return {static_cast<int32_t>(pageWidths.size()) - 1, 0, 0};
        }
        if (openPage < 0)
            NewPage();
        if (cursorX + width > pageSize) {
            shelfY += shelfHeight + padding;
            shelfHeight = 0;
            cursorX = 0;
        }
        if (shelfY + height > pageSize)
            NewPage();
        const Placement placed{openPage, cursorX, shelfY};
        cursorX += width + padding;
        shelfHeight = std::max(shelfHeight, height);
        int32_t& pageWidth = pageWidths[static_cast<size_t>(openPage)];
        int32_t& pageHeight = pageHeights[static_cast<size_t>(openPage)];
        pageWidth = std::max(pageWidth, placed.x + width);
        pageHeight = std::max(pageHeight, placed.y + height);
        return placed;
    }
    void NewPage()
    {
        pageWidths.push_back(0);
        pageHeights.push_back(0);
        openPage = static_cast<int32_t>(pageWidths.size()) - 1;
        shelfY = shelfHeight = cursorX = 0;
    }
    int32_t openPage = -1;
};

uint32_t BigEndian32(const uint8_t* at)
{
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

bool JPEGSize(const std::vector<uint8_t>& bytes, int32_t* width, int32_t* height)
{
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF)
            return false;
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const size_t length = (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > bytes.size())
                return false;
            *height = (bytes[at + 5] << 8) | bytes[at + 6];
            *width = (bytes[at + 7] << 8) | bytes[at + 8];
            return true;
        }
        at += 2 + length;
    }
    return false;
}

} // namespace

bool EncodedImage_Size(const std::vector<uint8_t>& bytes, int32_t* width, int32_t* height)
{
    static const uint8_t kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 24 && std::memcmp(bytes.data(), kPNG, 8) == 0) {
        *width = static_cast<int32_t>(BigEndian32(bytes.data() + 16));
        *height = static_cast<int32_t>(BigEndian32(bytes.data() + 20));
        return true;
    }
    if (bytes.size() >= 10 && std::memcmp(bytes.data(), "GIF8", 4) == 0) {
        *width = bytes[6] | (bytes[7] << 8);
        *height = bytes[8] | (bytes[9] << 8);
        return true;
    }
    if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return JPEGSize(bytes, width, height);
    return false;
}

int32_t PackImages(GameDescription& game, const std::vector<PackImage>& images, const PackOptions& options,
                   std::vector<PackedPage>* packed)
{
    if (options.pageSize < 1 || options.pageSize > kLargestSide || options.padding < 0)
        throw DataFileError("$.pack", "a page side is 1 to 32767 and padding at least 0");
    const auto firstEntry = static_cast<int32_t>(game.texturePageEntries.size());
    const auto firstPage = static_cast<uint32_t>(game.texturePages.size());
    std::vector<Trimmed> trims(images.size());
    std::vector<TexturePageEntryDescription> entries(images.size());
    std::vector<size_t> pixelImages;
    for (size_t i = 0; i < images.size(); ++i) {
        const PackImage& image = images[i];
        const std::string path = Path_Index("$.images", i);
        if (!image.encoded.empty()) {
            int32_t width = 0;
            int32_t height = 0;
            if (!EncodedImage_Size(image.encoded, &width, &height))
                throw DataFileError(path, "\"" + image.name + "\" is not a PNG, GIF or JPEG image");
            if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
                throw DataFileError(path, "\"" + image.name + "\" is not 1 to 32767 pixels a side");
            continue;
        }
        if (image.width < 1 || image.height < 1 || image.width > kLargestSide || image.height > kLargestSide)
            throw DataFileError(path, "\"" + image.name + "\" is not 1 to 32767 pixels a side");
        if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
            throw DataFileError(path, "\"" + image.name + "\" needs width x height x 4 bytes of pixels");
        trims[i] = Trim(image);
        pixelImages.push_back(i);
    }
    std::stable_sort(pixelImages.begin(), pixelImages.end(),
                     [&](size_t a, size_t b) { return trims[a].height > trims[b].height; });
    Shelves shelves{options.pageSize, options.padding, {}, {}};
    std::vector<Placement> placements(images.size());
    for (size_t i : pixelImages)
        placements[i] = shelves.Place(trims[i].width, trims[i].height);

    std::vector<PackedPage> pages(shelves.pageWidths.size());
    for (size_t p = 0; p < pages.size(); ++p) {
        pages[p].width = std::max(shelves.pageWidths[p], 1);
        pages[p].height = std::max(shelves.pageHeights[p], 1);
        pages[p].rgba.assign(static_cast<size_t>(pages[p].width) * pages[p].height * 4, 0);
    }
    for (size_t i : pixelImages) {
        const PackImage& image = images[i];
        const Trimmed& trim = trims[i];
        const Placement& place = placements[i];
        PackedPage& page = pages[static_cast<size_t>(place.page)];
        for (int32_t row = 0; row < trim.height; ++row)
            std::memcpy(page.rgba.data() + (static_cast<size_t>(place.y + row) * page.width + place.x) * 4,
                        image.rgba.data() + (static_cast<size_t>(trim.top + row) * image.width + trim.left) * 4,
                        static_cast<size_t>(trim.width) * 4);
        entries[i] = TexturePageEntryDescription{
            static_cast<uint16_t>(place.x),       static_cast<uint16_t>(place.y),
            static_cast<uint16_t>(trim.width),    static_cast<uint16_t>(trim.height),
            static_cast<uint16_t>(trim.left),     static_cast<uint16_t>(trim.top),
            static_cast<uint16_t>(trim.width),    static_cast<uint16_t>(trim.height),
            static_cast<uint16_t>(image.width),   static_cast<uint16_t>(image.height),
            static_cast<uint16_t>(firstPage + static_cast<uint32_t>(place.page))};
    }
    for (const PackedPage& page : pages) {
        TexturePageDescription description;
        description.flags = options.scalable ? 1u : 0u;
        description.width = static_cast<uint32_t>(page.width);
        description.height = static_cast<uint32_t>(page.height);
        description.image = options.encoding == PageEncoding::Compressed
                                ? QOI_EncodeCompressed(page.rgba.data(), page.width, page.height)
                                : QOI_EncodePlain(page.rgba.data(), page.width, page.height);
        game.texturePages.push_back(std::move(description));
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const PackImage& image = images[i];
        if (image.encoded.empty())
            continue;
        int32_t width = 0;
        int32_t height = 0;
        EncodedImage_Size(image.encoded, &width, &height);
        const auto page = static_cast<uint16_t>(game.texturePages.size());
        TexturePageDescription description;
        description.flags = options.scalable ? 1u : 0u;
        description.width = static_cast<uint32_t>(width);
        description.height = static_cast<uint32_t>(height);
        description.image = image.encoded;
        game.texturePages.push_back(std::move(description));
        const auto w = static_cast<uint16_t>(width);
        const auto h = static_cast<uint16_t>(height);
        entries[i] = TexturePageEntryDescription{0, 0, w, h, 0, 0, w, h, w, h, page};
        pages.push_back(PackedPage{width, height, {}});
    }
    if (game.texturePages.size() > static_cast<size_t>(kLargestSide) + 1)
        throw DataFileError("$.images", "more texture pages than a page entry can name");
    for (size_t i = 0; i < images.size(); ++i) {
        game.texturePageEntries.push_back(entries[i]);
        if (images[i].embedded)
            game.embeddedImages.push_back({images[i].name, firstEntry + static_cast<int32_t>(i)});
    }
    if (packed != nullptr)
        *packed = std::move(pages);
    return firstEntry;
}
