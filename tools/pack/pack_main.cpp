// kavo-pack: writes a game data file. For now it writes the smallest game the
// runner accepts: a container with an empty header chunk.
//   kavo-pack OUTPUT
#include "tools/datafile/form_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kavo-pack OUTPUT\n");
        return 2;
    }
    FormWriter writer;
    writer.AddChunk("GEN8", std::vector<uint8_t>(64, 0));
    if (!writer.WriteFile(argv[1])) {
        std::fprintf(stderr, "kavo-pack: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
