// kavo-pack: writes a game data file.
//   kavo-pack OUTPUT               the least game: a container with an empty header
//   kavo-pack DESCRIPTION OUTPUT   the game a JSON description gives (tools/README.md)
// Exit codes: 0 written, 1 bad description or unwritable file, 2 usage.
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/form_writer.h"
#include "tools/pack/description_reader.h"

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
    std::vector<uint8_t> bytes;
    try {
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
