// Script exceptions on the native side: the exception object that a run-time
// error becomes once the game's variable names are loaded, the native
// exception type KZVSLException that carries one thrown value through native
// frames, the end of an exception that nobody caught, and the user's
// unhandled-exception handler.
// Invariant: a KZVSLException holds a counted copy of its value; the handler,
// when it holds an object, is a collector root. HandleUnhandledException
// never returns: it ends the process.
// May call: the object model, strings and arrays, method calls, the error
// reports, the consoles.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;

// The native exception: thrown by value, caught by reference.
class KZVSLException {
public:
    explicit KZVSLException(const RValue& value);
    KZVSLException(const KZVSLException& other);
    KZVSLException& operator=(const KZVSLException&) = delete;
    ~KZVSLException();
    const RValue& Value() const { return m_value; }

private:
    RValue m_value;
};

// result becomes a new exception struct. The stack lines are engine-memory
// strings that this call takes over (and frees); a null line is empty.
void Exception_Create(RValue* result, const char* message, const char* longMessage, const char* script, int32_t line,
                      char** stackLines, int32_t count);
// Throws value: with no interpreter running there is no try record to reach,
// so an exception struct is thrown on as a KZVSLException and any other
// value becomes the run-time error "Unable to find a handler for exception".
void Exception_ThrowValue(const RValue* value);

// The end of an exception that nobody caught; never returns.
[[noreturn]] void HandleUnhandledException(const KZVSLException& exception);

// exception_unhandled_handler: result is the previous handler.
void Exception_SetUnhandledHandler(RValue* result, const RValue* handler);
const RValue* Exception_UnhandledHandler();
// Forgets the handler (restart, tests).
void Exception_ResetUnhandledHandler();

// The built-ins: "@@throw@@" (value) and "exception_unhandled_handler".
void F_Throw(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ExceptionUnhandledHandler(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
