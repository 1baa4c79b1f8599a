// The PNG file writer behind the screen, surface and sprite save built-ins:
// 8-bit RGBA pixels, top row first, written into the save area.
// Invariant: every libpng structure, the row table and the file are released
// on every way out, including libpng's error jump; a failure prints one line
// on the debug console and answers false.
// May call: libpng, the save-area mapping, the consoles.
#pragma once

#include <cstdint>

// Writes width x height RGBA pixels (row y at pixels + y x width x 4) to the
// file name mapped into the save area; true when the file was written.
bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height);
