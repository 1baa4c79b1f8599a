// The hot string built-ins (string_length, string_copy, string_pos,
// string_replace_all) called as compiled code calls them, through the
// built-in table by index with argument values, against plain C++ doing the
// same work on std::string (code points counted the same way). The last
// lines print each built-in's time over its peer's.
#include "engine/corelib/math_family.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/entry_points.h"

#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/ratio_reporter.h"
#include "engine/runner/engine_hooks.h"

namespace {

// Mixed one-, two- and three-byte characters, as game texts are.
const char* const kText = "Gold: 250 \xC3\xA9p\xC3\xA9\x65s, \xE2\x82\xAC 12 - the sword of the north (rare)";

struct Registry {
    Registry() { Math_RegisterBuiltins(); }
    int32_t Index(const char* name) const { return BuiltinFunction_FindIndex(name); }
};

const Registry& Builtins()
{
    static const Registry registry;
    return registry;
}

RValue Text(const char* text)
{
    RValue value;
    value.flags = 0;
    RValue_InitStringCopy(&value, text);
    return value;
}

RValue Real(double real)
{
    RValue value;
    value.flags = 0;
    RValue_InitReal(&value, real);
    return value;
}

// Calls the built-in once per iteration with the given arguments.
template <size_t N>
void RunBuiltin(benchmark::State& state, const char* name, RValue (&args)[N])
{
    const int32_t index = Builtins().Index(name);
    RValue* pointers[N];
    for (size_t i = 0; i < N; ++i)
        pointers[i] = &args[i];
    for (auto _ : state) {
        RValue result;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        result.i64 = 0;
        CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int32_t>(N), index, pointers);
        benchmark::DoNotOptimize(result.i64);
        RValue_Release(&result);
    }
    for (RValue& arg : args)
        RValue_Release(&arg);
}

size_t CodePoints(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// Byte offset of code point n (0-based), or the end.
size_t OffsetOf(const std::string& text, size_t n)
{
    size_t at = 0;
    while (at < text.size() && n > 0) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
        --n;
    }
    return at;
}

void BM_Builtin_StringLength(benchmark::State& state)
{
    RValue args[] = {Text(kText)};
    RunBuiltin(state, "string_length", args);
}

void BM_Plain_StringLength(benchmark::State& state)
{
    const std::string text = kText;
    for (auto _ : state)
        benchmark::DoNotOptimize(static_cast<double>(CodePoints(text)));
}

void BM_Builtin_StringCopy(benchmark::State& state)
{
    RValue args[] = {Text(kText), Real(7), Real(12)};
    RunBuiltin(state, "string_copy", args);
}

void BM_Plain_StringCopy(benchmark::State& state)
{
    const std::string text = kText;
    for (auto _ : state) {
        const size_t from = OffsetOf(text, 6);
        const size_t to = from + OffsetOf(text.substr(from), 12);
        std::string copy = text.substr(from, to - from);
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_Builtin_StringPos(benchmark::State& state)
{
    RValue args[] = {Text("north"), Text(kText)};
    RunBuiltin(state, "string_pos", args);
}

void BM_Plain_StringPos(benchmark::State& state)
{
    const std::string text = kText;
    for (auto _ : state) {
        const size_t at = text.find("north");
        benchmark::DoNotOptimize(at == std::string::npos ? 0.0 : static_cast<double>(CodePoints(text.substr(0, at)) + 1));
    }
}

void BM_Builtin_StringReplaceAll(benchmark::State& state)
{
    RValue args[] = {Text(kText), Text("the"), Text("a")};
    RunBuiltin(state, "string_replace_all", args);
}

void BM_Plain_StringReplaceAll(benchmark::State& state)
{
    const std::string text = kText;
    for (auto _ : state) {
        std::string out;
        size_t from = 0;
        for (size_t at = text.find("the"); at != std::string::npos; at = text.find("the", from)) {
            out.append(text, from, at - from).append("a");
            from = at + 3;
        }
        out.append(text, from, std::string::npos);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_Builtin_StringLength);
BENCHMARK(BM_Plain_StringLength);
BENCHMARK(BM_Builtin_StringCopy);
BENCHMARK(BM_Plain_StringCopy);
BENCHMARK(BM_Builtin_StringPos);
BENCHMARK(BM_Plain_StringPos);
BENCHMARK(BM_Builtin_StringReplaceAll);
BENCHMARK(BM_Plain_StringReplaceAll);

} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("string_length vs plain C++", "BM_Builtin_StringLength", "BM_Plain_StringLength");
    reporter.PrintRatio("string_copy vs plain C++", "BM_Builtin_StringCopy", "BM_Plain_StringCopy");
    reporter.PrintRatio("string_pos vs plain C++", "BM_Builtin_StringPos", "BM_Plain_StringPos");
    reporter.PrintRatio("string_replace_all vs plain C++", "BM_Builtin_StringReplaceAll",
                        "BM_Plain_StringReplaceAll");
    BuiltinFunction_FreeTable();
    benchmark::Shutdown();
    return 0;
}
