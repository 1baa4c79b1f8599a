// Writes the seed corpus of the playback reader's fuzz target: an empty
// record, a record with typed text and keys and buttons held, two records
// with a short third, and a record whose text has no ending 0; one file
// each, into the folder given.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/io/input_record.h"

namespace {

std::vector<uint8_t> Bytes(const std::vector<InputFrameRecord>& records, size_t tail)
{
    std::vector<uint8_t> out;
    uint8_t bytes[kInputFrameRecordSize];
    for (const InputFrameRecord& record : records) {
        InputFrameRecord_Encode(record, bytes);
        out.insert(out.end(), bytes, bytes + sizeof bytes);
    }
    out.resize(out.size() + tail, 0x5A);
    return out;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    InputFrameRecord typed;
    const char32_t text[] = U"h\u00e9llo \u263a";
    for (size_t i = 0; text[i] != 0; ++i)
        typed.text[i] = text[i];
    typed.lastChar = 0x263A;
    typed.held[static_cast<unsigned char>('W')] = 1;
    typed.pressed[static_cast<unsigned char>('W')] = 1;
    typed.key = 'W';
    typed.lastKey = 'W';
    typed.buttonHeld[0] = 1;
    typed.mouseButton[0] = 1;
    typed.wheelUp[0] = 1;
    typed.mouseX = 320;
    typed.mouseY = 240;
    InputFrameRecord unterminated;
    for (uint32_t& code : unterminated.text)
        code = 'x';
    bool ok = Write(folder + "/empty", Bytes({InputFrameRecord{}}, 0));
    ok = Write(folder + "/typed", Bytes({typed}, 0)) && ok;
    ok = Write(folder + "/short_tail", Bytes({typed, InputFrameRecord{}}, 100)) && ok;
    ok = Write(folder + "/unterminated", Bytes({unterminated}, 0)) && ok;
    return ok ? 0 : 1;
}
