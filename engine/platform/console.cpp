#include "engine/platform/console.h"

#include "engine/platform/mutex.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

constexpr size_t kConsoleBufferSize = 4096;
constexpr size_t kErrFormatBufferSize = 16384;
constexpr uint32_t kErrInitialCapacity = 102400;
constexpr uint32_t kErrGrowthSlack = 1024;

// Worker threads may still print while static destructors run at exit, so the
// sink state is built on first use and never destroyed.
template <typename T>
class Immortal {
public:
    template <typename... Args>
    explicit Immortal(Args&&... args)
    {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }
    T& Get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

struct SinkState {
    // Held while a log file is written, so a path is never swapped mid-write
    // and lines from different threads do not share one open file.
    Mutex fileLock{"ConsoleFileMutex"};
    std::string outputPath;
    std::string debugOutputPath;

    // Held across the debugger append so that lines from several threads
    // reach its log buffer whole and in one order.
    Mutex debuggerLock{"ConsoleDebuggerMutex"};
    ConsoleOutputCallback debuggerSink = nullptr;

    std::atomic<ConsoleOutputCallback> callback{nullptr};
    std::atomic<bool> outputDebugString{false};
};

SinkState& Sinks()
{
    static Immortal<SinkState> state;
    return state.Get();
}

// The shared formatting buffer of every TErrStreamConsole; its lock keeps two
// reports built on different threads from overwriting each other's line.
char g_errFormatBuffer[kErrFormatBufferSize];

Mutex& ErrFormatLock()
{
    static Immortal<Mutex> lock("ErrStreamFormatMutex");
    return lock.Get();
}

constinit TConsole s_debugConsole(true);
constinit TConsole s_runnerConsole(false);
// What StartupConsole becomes with "-debugoutput": a debug-output console in
// every respect, separate so that switching StartupConsole never touches
// DebugConsole.
constinit TConsole s_startupPrinting(true);
constinit DummyConsole s_startupSilent;

void WriteToFile(const std::string& path, const char* text, size_t length)
{
    FILE* file = std::fopen(path.c_str(), "a+");
    // A log file that cannot be opened must not stop the other sinks.
    if (file == nullptr)
        return;
    std::fwrite(text, 1, length, file);
    std::fclose(file);
}

// Windows line ends ("\r\n") and their reversed form both become one "\n" on
// the terminal; a lone "\r" or "\n" is kept.
size_t CollapseLineEnds(const char* text, size_t length, char* out)
{
    size_t written = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if ((c == '\r' || c == '\n') && i + 1 < length) {
            const char next = text[i + 1];
            if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r')) {
                out[written++] = '\n';
                ++i;
                continue;
            }
        }
        out[written++] = c;
    }
    return written;
}

bool HasPath(const char* path) { return path != nullptr && path[0] != '\0'; }

} // namespace

tagIConsole* DebugConsole = &s_debugConsole;
tagIConsole* RunnerConsole = &s_runnerConsole;
tagIConsole* StartupConsole = &s_startupSilent;

void TConsole::Output(const char* format, ...)
{
    if (format == nullptr)
        return;

    char text[kConsoleBufferSize];
    va_list args;
    va_start(args, format);
    const int formatted = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (formatted < 0)
        return;
    const size_t length = static_cast<size_t>(formatted) < sizeof text ? static_cast<size_t>(formatted) : sizeof text - 1;

    SinkState& sinks = Sinks();
    {
        MutexLock hold(sinks.debuggerLock);
        if (sinks.debuggerSink != nullptr)
            sinks.debuggerSink(text);
    }
    if (ConsoleOutputCallback callback = sinks.callback.load(std::memory_order_acquire))
        callback(text);
    // Standard error stands in for the debugger output stream on Linux.
    if (sinks.outputDebugString.load(std::memory_order_relaxed)) {
        std::fwrite(text, 1, length, stderr);
        std::fflush(stderr);
    }
    {
        MutexLock hold(sinks.fileLock);
        const std::string& path = m_isDebugOutput ? sinks.debugOutputPath : sinks.outputPath;
        if (!path.empty())
            WriteToFile(path, text, length);
    }

    char terminal[kConsoleBufferSize];
    const size_t terminalLength = CollapseLineEnds(text, length, terminal);
    std::fwrite(terminal, 1, terminalLength, stdout);
    std::fflush(stdout);
}

TErrStreamConsole::TErrStreamConsole()
    : m_text(static_cast<char*>(std::malloc(kErrInitialCapacity))),
      m_capacity(m_text != nullptr ? kErrInitialCapacity : 0)
{
    if (m_text != nullptr)
        m_text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole()
{
    if (m_text != nullptr)
        std::free(m_text);
}

void TErrStreamConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendV(format, args);
    va_end(args);
}

const char* TErrStreamConsole::Append(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* appended = AppendV(format, args);
    va_end(args);
    return appended;
}

const char* TErrStreamConsole::AppendV(const char* format, va_list args)
{
    if (m_text == nullptr)
        return nullptr;
    const size_t textLength = std::strlen(m_text);
    if (format == nullptr)
        return m_text + textLength;

    MutexLock hold(ErrFormatLock());
    int formatted = std::vsnprintf(g_errFormatBuffer, sizeof g_errFormatBuffer, format, args);
    if (formatted < 0) {
        g_errFormatBuffer[0] = '\0';
        formatted = 0;
    }
    const size_t newLength = static_cast<size_t>(formatted) < sizeof g_errFormatBuffer ? static_cast<size_t>(formatted)
                                                                                         : sizeof g_errFormatBuffer - 1;

    if (textLength + newLength + 2 >= m_capacity) {
        const uint32_t grownCapacity = m_capacity + static_cast<uint32_t>(newLength) + kErrGrowthSlack;
        // The text can never reach 4 GiB legitimately; refuse rather than wrap.
        if (grownCapacity < m_capacity)
            return nullptr;
        void* grown = std::realloc(m_text, grownCapacity);
        if (grown == nullptr)
            return nullptr;
        m_text = static_cast<char*>(grown);
        m_capacity = grownCapacity;
    }
    std::memcpy(m_text + textLength, g_errFormatBuffer, newLength + 1);
    return m_text + textLength;
}

void Console_SetOutputFile(const char* path)
{
    SinkState& sinks = Sinks();
    MutexLock hold(sinks.fileLock);
    sinks.outputPath = HasPath(path) ? path : "";
}

void Console_SetDebugOutputFile(const char* path)
{
    SinkState& sinks = Sinks();
    MutexLock hold(sinks.fileLock);
    sinks.debugOutputPath = HasPath(path) ? path : "";
    StartupConsole = HasPath(path) ? static_cast<tagIConsole*>(&s_startupPrinting) : &s_startupSilent;
}

void Console_SetOutputDebugString(bool enabled)
{
    Sinks().outputDebugString.store(enabled, std::memory_order_relaxed);
}

void Console_SetOutputCallback(ConsoleOutputCallback callback)
{
    Sinks().callback.store(callback, std::memory_order_release);
}

void Console_SetDebuggerLogSink(ConsoleOutputCallback sink)
{
    SinkState& sinks = Sinks();
    MutexLock hold(sinks.debuggerLock);
    sinks.debuggerSink = sink;
}

void Console_ResetSinks()
{
    Console_SetOutputFile(nullptr);
    Console_SetDebugOutputFile(nullptr);
    Console_SetOutputDebugString(false);
    Console_SetOutputCallback(nullptr);
    Console_SetDebuggerLogSink(nullptr);
    DebugConsole = &s_debugConsole;
    RunnerConsole = &s_runnerConsole;
    StartupConsole = &s_startupSilent;
}
