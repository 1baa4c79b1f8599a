#include "engine/io/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/io/save_paths.h"
#include "engine/platform/console.h"

namespace {

constexpr size_t kSavePathSize = 2048;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

void WriteToFile(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, file) != length)
        png_error(png, "short write");
}

void FlushNothing(png_structp) {}

// libpng's own messages would go to stderr; the runner reports its own line.
void SilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void SilentWarning(png_structp, png_const_charp) {}

// Owns the write and info structures.
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

// The steps that libpng may leave through its error jump. No object with a
// destructor lives in this frame: longjmp would skip it.
bool WriteImage(PngWrite* write, std::FILE* file, png_bytep* rows, int32_t width, int32_t height)
{
    png_structp png = write->png;
    png_infop info = write->info;
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole->Output("[write_png_file] Error during init_io\n");
        return false;
    }
    png_set_write_fn(png, file, &WriteToFile, &FlushNothing);

    if (setjmp(png_jmpbuf(png))) {
        DebugConsole->Output("[write_png_file] Error during writing header\n");
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    if (setjmp(png_jmpbuf(png))) {
        DebugConsole->Output("[write_png_file] Error during writing bytes");
        return false;
    }
    png_write_image(png, rows);

    if (setjmp(png_jmpbuf(png))) {
        DebugConsole->Output("[write_png_file] Error during end of write");
        return false;
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    char path[kSavePathSize];
    if (!LoadSave_MapSavePath(fileName, path, sizeof path) || !LoadSave_CreateFoldersFor(path))
        return false;
    FileHandle file(std::fopen(path, "wb"));
    if (!file)
        return false;

    PngWrite write;
    // The version string must be the one this program was built against:
    // libpng 1.6 refuses structures asked for under an older version.
    write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &SilentError, &SilentWarning);
    if (write.png == nullptr) {
        DebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    write.info = png_create_info_struct(write.png);
    if (write.info == nullptr) {
        DebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
        return false;
    }

    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(pixels + y * stride);

    if (!WriteImage(&write, file.get(), rows.data(), width, height))
        return false;
    return std::fclose(file.release()) == 0;
}
