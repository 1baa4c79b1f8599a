#include "engine/runner/file_moves.h"

#include "engine/platform/console.h"
#include "os/os_files.h"

#include <vector>

namespace {
constexpr size_t kNameBytes = 2048;

std::vector<std::string> SplitAtSigns(const std::string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = name.find('@', start);
        parts.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}
} // namespace

std::string Runner_SpelledPath(const std::string& name)
{
    if (name.find('@') == std::string::npos || name.size() >= kNameBytes)
        return std::string();
    std::string path;
    for (const std::string& part : SplitAtSigns(name)) {
        if (part.empty() || part == "..")
            return std::string();
        if (!path.empty())
            path.push_back('/');
        path += part;
    }
    return path;
}

int Runner_MoveSpelledFiles()
{
    int moved = 0;
    for (const OS_FolderEntry& entry : OS_ListFolder(".")) {
        if (!entry.isRegularFile || entry.isHidden || entry.isReadOnly)
            continue;
        if (entry.name.find('@') == std::string::npos)
            continue;
        const std::string target = Runner_SpelledPath(entry.name);
        if (target.empty()) {
            DebugConsole->Output("Not moving \"%s\": its name does not spell a folder inside the working folder\n",
                                 entry.name.c_str());
            continue;
        }
        // Create each folder that the name spells, outermost first.
        for (size_t slash = target.find('/'); slash != std::string::npos; slash = target.find('/', slash + 1))
            OS_CreateDirectory(target.substr(0, slash).c_str());
        if (OS_MoveFileNoReplace(entry.name.c_str(), target.c_str()))
            ++moved;
        else
            DebugConsole->Output("Not moving \"%s\": \"%s\" could not be written or already exists\n",
                                 entry.name.c_str(), target.c_str());
    }
    return moved;
}
