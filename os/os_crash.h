// Crash handling of the Linux layer: what stands in for the unhandled-
// exception filter and the minidump writer. The handler runs on an alternate
// stack for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT; everything offered
// here is async-signal-safe (write(2), open(2), no allocation).
// May call: POSIX signals, execinfo.
#pragma once

#include <cstddef>
#include <cstdint>

using OS_CrashHandler = void (*)(int signal, const void* address);

bool OS_InstallCrashHandler(OS_CrashHandler handler);
void OS_UninstallCrashHandler();

void OS_SafeWrite(int fd, const char* text);
void OS_SafeWriteHex(int fd, uint64_t value, int digits);
void OS_SafeWriteDecimal(int fd, int64_t value);
// The native call stack, one frame a line.
void OS_SafeWriteBacktrace(int fd);
// A new random UUID in its 36-character text form; false when no random
// source could be read.
bool OS_SafeMakeUuid(char (&text)[37]);
// Creates (or truncates) a file for writing; -1 on failure.
int OS_SafeCreateFile(const char* path);
void OS_SafeMakeDirectory(const char* path);
void OS_SafeClose(int fd);
[[noreturn]] void OS_SafeExit(int code);
