#include "os/os_crash.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kAltStackBytes = 128 * 1024;
constexpr int kMaxFrames = 64;

alignas(16) char g_AltStack[kAltStackBytes];
OS_CrashHandler g_Handler = nullptr;
bool g_Installed = false;

void OnSignal(int signal, siginfo_t* info, void*)
{
    if (g_Handler != nullptr)
        g_Handler(signal, info != nullptr ? info->si_addr : nullptr);
    OS_SafeExit(1);
}
} // namespace

bool OS_InstallCrashHandler(OS_CrashHandler handler)
{
    g_Handler = handler;
    // backtrace() loads its unwinder on first use, which allocates: do it now,
    // outside any signal.
    void* warm[2];
    backtrace(warm, 2);

    stack_t stack{};
    stack.ss_sp = g_AltStack;
    stack.ss_size = sizeof g_AltStack;
    if (sigaltstack(&stack, nullptr) != 0)
        return false;
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals)
        sigaction(signal, &action, nullptr);
    g_Installed = true;
    return true;
}

void OS_UninstallCrashHandler()
{
    if (!g_Installed)
        return;
    for (int signal : kCrashSignals)
        ::signal(signal, SIG_DFL);
    g_Installed = false;
    g_Handler = nullptr;
}

void OS_SafeWrite(int fd, const char* text)
{
    size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t written = write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void OS_SafeWriteHex(int fd, uint64_t value, int digits)
{
    char text[17];
    if (digits < 1)
        digits = 1;
    if (digits > 16)
        digits = 16;
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    }
    text[digits] = '\0';
    OS_SafeWrite(fd, text);
}

void OS_SafeWriteDecimal(int fd, int64_t value)
{
    char text[24];
    char* end = text + sizeof text - 1;
    *end = '\0';
    bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        *--end = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--end = '-';
    OS_SafeWrite(fd, end);
}

void OS_SafeWriteBacktrace(int fd)
{
    void* frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, fd);
}

bool OS_SafeMakeUuid(char (&text)[37])
{
    unsigned char bytes[16];
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t got = read(fd, bytes, sizeof bytes);
    close(fd);
    if (got != static_cast<ssize_t>(sizeof bytes))
        return false;
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 1
    char* out = text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        *out++ = "0123456789abcdef"[bytes[i] >> 4];
        *out++ = "0123456789abcdef"[bytes[i] & 0xF];
    }
    *out = '\0';
    return true;
}

int OS_SafeCreateFile(const char* path) { return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }
void OS_SafeMakeDirectory(const char* path) { mkdir(path, 0755); }
void OS_SafeClose(int fd) { close(fd); }
void OS_SafeExit(int code) { _exit(code); }
