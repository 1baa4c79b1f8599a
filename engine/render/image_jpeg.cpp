// JPEG through libjpeg-turbo's 6.2 interface, read from memory. The error
// manager long-jumps back to the decoder, which cleans up and then reports
// the library's message: through the run-time error report on the calling
// thread, or on the debug console when it runs as a decode job. A truncated
// image ends at the end of the data (the source supplies an end marker).
#include "engine/platform/console.h"
#include "engine/render/image_decoders.h"
#include "engine/render/image_pixels.h"
#include "engine/runtime/runtime_error.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct JPEGErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void JPEGErrors_Exit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JPEGErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void JPEGErrors_Emit(j_common_ptr, int) {}

void JPEGSource_Init(j_decompress_ptr) {}
void JPEGSource_Term(j_decompress_ptr) {}

boolean JPEGSource_Fill(j_decompress_ptr info)
{
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void JPEGSource_Skip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    const size_t skip = static_cast<size_t>(count);
    if (skip > info->src->bytes_in_buffer) {
        info->src->next_input_byte += info->src->bytes_in_buffer;
        info->src->bytes_in_buffer = 0;
    } else {
        info->src->next_input_byte += skip;
        info->src->bytes_in_buffer -= skip;
    }
}

struct JPEGDecode {
    jpeg_decompress_struct info{};
    JPEGErrors errors{};
    jpeg_source_mgr source{};
    bool created = false;
    uint8_t* pixels = nullptr;
    JSAMPLE* line = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

void StartDecode(JPEGDecode* decode, const void* data, size_t size)
{
    decode->info.err = jpeg_std_error(&decode->errors.manager);
    decode->errors.manager.error_exit = JPEGErrors_Exit;
    decode->errors.manager.emit_message = JPEGErrors_Emit;
    decode->source.init_source = JPEGSource_Init;
    decode->source.fill_input_buffer = JPEGSource_Fill;
    decode->source.skip_input_data = JPEGSource_Skip;
    decode->source.resync_to_restart = jpeg_resync_to_restart;
    decode->source.term_source = JPEGSource_Term;
    decode->source.next_input_byte = static_cast<const JOCTET*>(data);
    decode->source.bytes_in_buffer = size;
}

// The library's steps; a fatal error long-jumps back here and answers false
// with the message in decode->errors. `full` decodes past the header.
bool RunDecode(JPEGDecode* decode, bool full)
{
    if (setjmp(decode->errors.jump) != 0)
        return false;
    jpeg_create_decompress(&decode->info);
    decode->created = true;
    decode->info.src = &decode->source;
    int status = JPEG_HEADER_TABLES_ONLY;
    while (status == JPEG_HEADER_TABLES_ONLY)
        status = jpeg_read_header(&decode->info, FALSE);
    if (status != JPEG_HEADER_OK)
        return false;
    jpeg_calc_output_dimensions(&decode->info);
    decode->width = static_cast<int32_t>(decode->info.output_width);
    decode->height = static_cast<int32_t>(decode->info.output_height);
    if (!ImagePixels_SizeAllowed(decode->width, decode->height))
        return false;
    if (!full)
        return true;
    jpeg_start_decompress(&decode->info);
    const int components = decode->info.output_components;
    decode->line = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(decode->width) * components));
    decode->pixels = ImagePixels_Allocate(decode->width, decode->height);
    if (decode->line == nullptr || decode->pixels == nullptr)
        return false;
    while (decode->info.output_scanline < decode->info.output_height) {
        const JDIMENSION row = decode->info.output_scanline;
        JSAMPROW rows[1] = {decode->line};
        if (jpeg_read_scanlines(&decode->info, rows, 1) != 1)
            break;
        uint8_t* out = decode->pixels + static_cast<size_t>(row) * decode->width * 4;
        for (int32_t x = 0; x < decode->width; ++x, out += 4) {
            const JSAMPLE* in = decode->line + static_cast<size_t>(x) * components;
            if (components == 1) {
                out[0] = out[1] = out[2] = in[0];
                out[3] = 255;
            } else if (components == 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            } else if (components == 4) {
                std::memcpy(out, in, 4);
            }
        }
    }
    jpeg_finish_decompress(&decode->info);
    return true;
}

// Decodes (or reads the header); releases the library state either way.
bool Decode(const void* data, size_t size, JPEGDecode* decode, bool full)
{
    if (data == nullptr || size == 0)
        return false;
    StartDecode(decode, data, size);
    decode->errors.message[0] = '\0';
    const bool ok = RunDecode(decode, full);
    if (decode->created)
        jpeg_destroy_decompress(&decode->info);
    std::free(decode->line);
    decode->line = nullptr;
    if (!ok) {
        std::free(decode->pixels);
        decode->pixels = nullptr;
    }
    if (!ok && full && decode->errors.message[0] != '\0') {
        if (ImageJob_Running())
            DebugConsole->Output("ReadJPEG :: %s\n", decode->errors.message);
        else
            ReportRuntimeErrorText(decode->errors.message);
    }
    return ok;
}

} // namespace

bool ReadJPEG_GetSize(const void* data, size_t size, int32_t* width, int32_t* height)
{
    JPEGDecode decode;
    if (!Decode(data, size, &decode, false)) {
        ImagePixels_Fail(width, height);
        return false;
    }
    *width = decode.width;
    *height = decode.height;
    return true;
}

uint8_t* ReadJPEG(const void* data, size_t size, int32_t* width, int32_t* height)
{
    JPEGDecode decode;
    if (!Decode(data, size, &decode, true))
        return ImagePixels_Fail(width, height);
    *width = decode.width;
    *height = decode.height;
    return decode.pixels;
}
