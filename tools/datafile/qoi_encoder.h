// The encoder of the engine's QOI-based page images: "fioq" (a 12-byte
// header and an op stream) and "2zoq" (the same header with the "fioq"
// image's size at byte 8, then that image compressed with bzip2).
#pragma once

#include <cstdint>
#include <vector>

// rgba: width x height pixels, 4 bytes each, rows top first. Sizes are
// 1 to 65535 (a DataFileError otherwise).
std::vector<uint8_t> QOI_EncodePlain(const uint8_t* rgba, int32_t width, int32_t height);
std::vector<uint8_t> QOI_EncodeCompressed(const uint8_t* rgba, int32_t width, int32_t height);
