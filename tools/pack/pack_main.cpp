// kavo-pack: writes a game data file.
//   kavo-pack OUTPUT               the least game: a container with an empty header
//   kavo-pack DESCRIPTION OUTPUT   the game a JSON description gives (tools/README.md)
// Exit codes: 0 written, 1 bad description or unwritable file, 2 usage.
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/form_writer.h"
#include "tools/datafile/page_packer.h"
#include "tools/pack/description_reader.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
int WriteLeastGame(const char* output)
{
    FormWriter writer;
    writer.AddChunk("GEN8", std::vector<uint8_t>(64, 0));
    if (!writer.WriteFile(output)) {
        std::fprintf(stderr, "kavo-pack: cannot write %s: %s\n", output, std::strerror(errno));
        return 1;
    }
    return 0;
}

bool ReadWholeFile(const char* path, std::string& text)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        errno = EISDIR;
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return !file.bad();
}

// Reads the description's image files into the packer's images: PNGs are
// decoded to pixels (and packed), images marked "asGiven" kept as their bytes.
bool ReadImages(const char* input, const std::vector<PackImageSource>& sources, std::vector<PackImage>& images)
{
    const std::filesystem::path folder = std::filesystem::path(input).parent_path();
    for (size_t i = 0; i < sources.size(); ++i) {
        const PackImageSource& source = sources[i];
        const std::string where = "$.images[" + std::to_string(i) + "]";
        const std::string path = (folder / source.file).string();
        std::string bytes;
        if (!ReadWholeFile(path.c_str(), bytes)) {
            std::fprintf(stderr, "kavo-pack: %s: %s: cannot read %s: %s\n", input, where.c_str(), path.c_str(),
                         std::strerror(errno));
            return false;
        }
        PackImage image;
        image.name = source.name.empty() ? std::filesystem::path(source.file).stem().string() : source.name;
        image.embedded = source.embedded;
        if (source.asGiven) {
            image.encoded.assign(bytes.begin(), bytes.end());
            images.push_back(std::move(image));
            continue;
        }
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "kavo-pack: %s: %s: %s is not a PNG image (%s); other formats need \"asGiven\"\n",
                         input, where.c_str(), path.c_str(), png.message);
            return false;
        }
        png.format = PNG_FORMAT_RGBA;
        if (png.width > 32767 || png.height > 32767) {
            png_image_free(&png);
            std::fprintf(stderr, "kavo-pack: %s: %s: %s is larger than 32767 pixels a side\n", input, where.c_str(),
                         path.c_str());
            return false;
        }
        image.width = static_cast<int32_t>(png.width);
        image.height = static_cast<int32_t>(png.height);
        image.rgba.resize(PNG_IMAGE_SIZE(png));
        if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
            std::fprintf(stderr, "kavo-pack: %s: %s: %s cannot be decoded (%s)\n", input, where.c_str(),
                         path.c_str(), png.message);
            png_image_free(&png);
            return false;
        }
        images.push_back(std::move(image));
    }
    return true;
}

int WriteDescribedGame(const char* input, const char* output)
{
    std::string text;
    if (!ReadWholeFile(input, text)) {
        std::fprintf(stderr, "kavo-pack: cannot read %s: %s\n", input, std::strerror(errno));
        return 1;
    }
    PackDescription description;
    std::string error;
    if (!PackDescription_Parse(text, description, error)) {
        std::fprintf(stderr, "kavo-pack: %s: %s\n", input, error.c_str());
        return 1;
    }
    std::vector<PackImage> images;
    if (!ReadImages(input, description.images, images))
        return 1;
    std::vector<uint8_t> bytes;
    try {
        if (!images.empty())
            PackImages(description.game, images, description.pages);
        bytes = DataFile_Write(description.game, description.version);
    } catch (const DataFileError& fault) {
        std::fprintf(stderr, "kavo-pack: %s: %s\n", input, fault.what());
        return 1;
    }
    if (!DataFile_WriteFile(output, bytes)) {
        std::fprintf(stderr, "kavo-pack: cannot write %s: %s\n", output, std::strerror(errno));
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 2)
            return WriteLeastGame(argv[1]);
        if (argc == 3)
            return WriteDescribedGame(argv[1], argv[2]);
        std::fprintf(stderr, "usage: kavo-pack [DESCRIPTION.json] OUTPUT\n");
        return 2;
    } catch (const std::exception& fault) {
        // Out of memory or a writer bug: still a message, never an abort.
        std::fprintf(stderr, "kavo-pack: %s\n", fault.what());
        return 1;
    }
}
