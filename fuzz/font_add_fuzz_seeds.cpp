// Writes the seed corpus of font_add_fuzz: DejaVu Sans and DejaVu Sans Mono
// whole (at two sizes and both rasterisings), and their first kilobytes.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const char* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
    int written = 0;
    for (const char* path : fonts) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty())
            continue;
        for (unsigned char settings : {0x24, 0x40}) {
            for (size_t length : {bytes.size(), size_t{4096}}) {
                std::ofstream out(folder + "/font" + std::to_string(written++) + ".bin", std::ios::binary);
                out.put(static_cast<char>(settings));
                out.write(bytes.data(), static_cast<std::streamsize>(std::min(length, bytes.size())));
            }
        }
    }
    return written > 0 ? 0 : 1;
}
