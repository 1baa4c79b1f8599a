// Consoles: every line the runner prints goes through one of these objects.
// TConsole formats into 4,096 bytes and sends the text to every enabled sink
// (debugger log, output callback, debug-string sink, the "-output" or
// "-debugoutput" file, standard output); DummyConsole discards;
// TErrStreamConsole collects text in memory to build error reports.
// Three process consoles exist for the whole run: DebugConsole, RunnerConsole
// and StartupConsole (silent unless "-debugoutput" is given).
// May call: the memory manager, the platform helpers.
#pragma once

#include <cstdarg>
#include <cstdint>

class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    virtual bool Init() { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

class TConsole final : public tagIConsole {
public:
    constexpr explicit TConsole(bool isDebugOutput) : m_isDebugOutput(isDebugOutput) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool IsDebugOutput() const { return m_isDebugOutput; }

private:
    bool m_isDebugOutput;
};

class DummyConsole final : public tagIConsole {
public:
    void Output(const char*, ...) override {}
};

class TErrStreamConsole final : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // Same as Output, returning the appended part inside the console's text.
    const char* Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* GetText() const { return m_text; }
    uint32_t Capacity() const { return m_capacity; }

private:
    const char* AppendV(const char* format, va_list args);

    char* m_text;
    uint32_t m_capacity;
};

extern tagIConsole* DebugConsole;
extern tagIConsole* RunnerConsole;
extern tagIConsole* StartupConsole;
// The start-up code's name for StartupConsole.
#define g_SilentConsole StartupConsole

// Sinks, set from the command line before start-up.
using ConsoleOutputCallback = void (*)(const char* text);
void Console_SetOutputFile(const char* path);       // "-output"; null for none
void Console_SetDebugOutputFile(const char* path);  // "-debugoutput"; null for none; makes StartupConsole print
void Console_SetOutputDebugString(bool enabled);    // "-outputdebugstring"
void Console_SetOutputCallback(ConsoleOutputCallback callback);
// Debugger log sink (the remote debugger installs it while it wants log text).
void Console_SetDebuggerLogSink(ConsoleOutputCallback sink);
// Back to the start-of-process state: no files, no callback, StartupConsole silent.
void Console_ResetSinks();
