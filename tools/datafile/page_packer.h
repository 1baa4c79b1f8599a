// The texture page packer: turns a list of images into texture pages (TXTR),
// one page entry per image (TPAG) and, for the images marked so, embedded
// images (EMBI). Pixel images are trimmed of their transparent borders and
// placed on pages without overlap, the pages encoded as "fioq" or "2zoq";
// PNG, GIF and JPEG bytes are embedded as given, each on a page of its own.
// Errors are DataFileErrors naming the image.
#pragma once

#include "tools/datafile/game_description.h"

#include <cstdint>
#include <string>
#include <vector>

struct PackImage {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;     // width x height x 4 bytes, rows top first
    std::vector<uint8_t> encoded;  // PNG, GIF or JPEG bytes instead of rgba
    bool embedded = false;         // listed in EMBI under its name
};

enum class PageEncoding : uint8_t { Plain, Compressed };  // "fioq", "2zoq"

struct PackOptions {
    int32_t pageSize = 1024;  // the side of a page (a larger image gets a page of its own)
    int32_t padding = 1;      // transparent pixels between images
    PageEncoding encoding = PageEncoding::Plain;
    bool scalable = false;    // pages' flag bit 0
};

// A packed page's pixels, kept for tests and tools that inspect the layout.
struct PackedPage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // empty for an embedded encoded image
};

// Appends pages, page entries and embedded images to the game; image i's
// page entry is texturePageEntries[the returned index + i].
int32_t PackImages(GameDescription& game, const std::vector<PackImage>& images, const PackOptions& options,
                   std::vector<PackedPage>* packed = nullptr);

// The size an encoded image's header gives (PNG, GIF or JPEG); false when
// the bytes are none of these or are cut short.
bool EncodedImage_Size(const std::vector<uint8_t>& bytes, int32_t* width, int32_t* height);
