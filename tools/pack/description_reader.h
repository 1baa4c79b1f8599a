// Reads the JSON description that kavo-pack turns into a data file (the
// format is documented in tools/README.md). Object references may be given by
// name and are turned into indices here; code stays named (the writer numbers
// it). Every fault in the text is reported with its JSON path ("$.objects[1].
// events[0].type: ...") or, for a syntax error, its line and column; nothing
// is partly read. Uses json-c; the writer library itself does not.
#pragma once

#include "tools/datafile/game_description.h"
#include "tools/datafile/page_packer.h"

#include <string>
#include <vector>

// An image file to pack onto the texture pages (read by kavo-pack).
struct PackImageSource {
    std::string name;
    std::string file;       // relative to the description's folder
    bool asGiven = false;   // PNG, GIF or JPEG bytes embedded as they are, on a page of their own
    bool embedded = false;  // listed in EMBI by its name
};

struct PackDescription {
    int version = 0;
    GameDescription game;
    std::vector<PackImageSource> images;
    PackOptions pages;
};

// False with `error` set when the text is no valid description.
bool PackDescription_Parse(const std::string& text, PackDescription& description, std::string& error);
