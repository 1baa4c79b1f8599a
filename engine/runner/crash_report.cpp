#include "engine/runner/crash_report.h"

#include "engine/runtime/script_stack.h"
#include "os/os_crash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {
constexpr size_t kPathBytes = 4096;
constexpr int kStdout = 1;

char g_MinidumpFolder[kPathBytes];
char g_SaveFolder[kPathBytes];
bool g_Full = false;

void CopyBounded(char (&into)[kPathBytes], const char* text)
{
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length >= kPathBytes)
        length = 0;  // a path that does not fit would be cut into a wrong one
    std::memcpy(into, text != nullptr ? text : "", length);
    into[length] = '\0';
}

void Append(char (&into)[kPathBytes], const char* text)
{
    size_t used = std::strlen(into);
    size_t length = std::strlen(text);
    if (used + length >= kPathBytes)
        length = kPathBytes - 1 - used;
    std::memcpy(into + used, text, length);
    into[used + length] = '\0';
}

void WriteScriptStack(int fd)
{
    for (const ScriptStackEntry* entry = g_ScriptStackHead; entry != nullptr; entry = entry->previous) {
        OS_SafeWrite(fd, entry->name != nullptr ? entry->name : "<unknown>");
        if (entry->line >= 0) {
            OS_SafeWrite(fd, ":");
            OS_SafeWriteDecimal(fd, static_cast<int64_t>(entry->line) + 1);
        }
        OS_SafeWrite(fd, "\n");
    }
}

void CopyFileInto(int fd, const char* path)
{
    int source = open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(source, buffer, sizeof buffer)) > 0) {
        if (write(fd, buffer, static_cast<size_t>(got)) != got)
            break;
    }
    close(source);
}

void WriteDumpReport(int signal, const void* address)
{
    char uuid[37];
    if (!OS_SafeMakeUuid(uuid))
        std::memcpy(uuid, "00000000-0000-0000-0000-000000000000", sizeof uuid);
    OS_SafeWrite(kStdout, "CreateMiniDump called...\n");
    OS_SafeWrite(kStdout, "minidump - ");
    OS_SafeWrite(kStdout, uuid);
    OS_SafeWrite(kStdout, "\n");

    const char* folder = g_MinidumpFolder[0] != '\0' ? g_MinidumpFolder : g_SaveFolder;
    if (folder[0] == '\0') {
        OS_SafeWrite(kStdout, "No folder for the crash report: give one with -minidumpdir\n");
        return;
    }
    char path[kPathBytes];
    CopyBounded(path, folder);
    const size_t length = std::strlen(path);
    if (path[length - 1] != '/' && path[length - 1] != '\\')
        Append(path, "/");
    Append(path, uuid);
    Append(path, ".dmp");

    OS_SafeMakeDirectory(folder);
    int fd = OS_SafeCreateFile(path);
    if (fd < 0) {
        OS_SafeWrite(kStdout, "CreateFile ");
        OS_SafeWrite(kStdout, path);
        OS_SafeWrite(kStdout, " failed.\n");
        return;
    }
    OS_SafeWrite(fd, "signal ");
    OS_SafeWriteDecimal(fd, signal);
    OS_SafeWrite(fd, "\naddress 0x");
    OS_SafeWriteHex(fd, reinterpret_cast<uintptr_t>(address), 16);
    OS_SafeWrite(fd, "\nscript stack:\n");
    WriteScriptStack(fd);
    OS_SafeWrite(fd, "backtrace:\n");
    OS_SafeWriteBacktrace(fd);
    if (g_Full) {
        OS_SafeWrite(fd, "memory map:\n");
        CopyFileInto(fd, "/proc/self/maps");
    }
    OS_SafeClose(fd);
    OS_SafeWrite(kStdout, "Minidump created.\n");
    OS_SafeWrite(kStdout, "Minidump filepath is ");
    OS_SafeWrite(kStdout, path);
    OS_SafeWrite(kStdout, ".\n");
}

[[maybe_unused]] void OnCrash(int signal, const void* address)
{
    CrashReport_HandleSignal(signal, address);
    OS_SafeExit(1);
}
} // namespace

void CrashReport_HandleSignal(int signal, const void* address)
{
    OS_SafeWrite(kStdout, "\n");
    OS_SafeWrite(kStdout, "Exception detected during headless!\n");
    OS_SafeWrite(kStdout, "VSL stack frame is!\n");
    WriteScriptStack(kStdout);
    WriteDumpReport(signal, address);
    OS_SafeWrite(kStdout, "Exception happened code=");
    OS_SafeWriteHex(kStdout, static_cast<uint32_t>(signal), 8);
    OS_SafeWrite(kStdout, " address=0x");
    OS_SafeWriteHex(kStdout, reinterpret_cast<uintptr_t>(address), 16);
    OS_SafeWrite(kStdout, "\n");
}

void CrashReport_Install(bool full, const char* minidumpFolder)
{
    g_Full = full;
    CopyBounded(g_MinidumpFolder, minidumpFolder);
#if !defined(KAVO_SANITIZE) && !defined(__SANITIZE_ADDRESS__)
    OS_InstallCrashHandler(OnCrash);
#endif
}

void CrashReport_Uninstall() { OS_UninstallCrashHandler(); }

void CrashReport_SetSaveFolder(const char* folder) { CopyBounded(g_SaveFolder, folder); }

const char* CrashReport_DumpFolder() { return g_MinidumpFolder[0] != '\0' ? g_MinidumpFolder : g_SaveFolder; }
