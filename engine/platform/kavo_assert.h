// KAVO_ASSERT and KAVO_ASSERT_MSG: the check of a programmer's mistake inside
// the engine. A failed check prints the file, line and expression to stderr
// and aborts; it is never a path a bad asset or a script can take.
// Active when NDEBUG is not defined, in the sanitizer build (KAVO_SANITIZE,
// which CI runs) and wherever KAVO_CHECKS is defined. Otherwise the condition
// is compiled (so it cannot rot) but never evaluated.
// May call: the C library.
#pragma once

#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(KAVO_SANITIZE) || defined(KAVO_CHECKS)
#define KAVO_ASSERTS_ENABLED 1
#else
#define KAVO_ASSERTS_ENABLED 0
#endif

// Out of line and cold, so that a check costs its callers one compare.
[[noreturn]] __attribute__((noinline, cold)) inline void KavoAssert_Fail(const char* file, int line,
                                                                         const char* expression, const char* message)
{
    if (message != nullptr)
        std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, expression, message);
    else
        std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
    std::fflush(stderr);
    std::abort();
}

#if KAVO_ASSERTS_ENABLED
#define KAVO_ASSERT_MSG(cond, msg)                                  \
    do {                                                            \
        if (!(cond)) [[unlikely]]                                   \
            KavoAssert_Fail(__FILE__, __LINE__, #cond, (msg));      \
    } while (0)
#else
#define KAVO_ASSERT_MSG(cond, msg)    \
    do {                              \
        (void)sizeof(!(cond));        \
        (void)sizeof(msg);            \
    } while (0)
#endif

#define KAVO_ASSERT(cond) KAVO_ASSERT_MSG(cond, nullptr)
