// Test support: a temporary folder removed with everything in it when the
// test ends, and a scoped change of the working folder.
#pragma once

#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Writes a file under the folder (creating nothing else).
    void Write(const std::string& name, const std::string& contents) const;

private:
    std::string m_path;
};

class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& folder);
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::string m_previous;
};

std::string ReadWholeFile(const std::string& path);
bool PathExists(const std::string& path);
