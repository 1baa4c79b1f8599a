// Writes the seed corpus of the container text fuzz target: every container
// holding one value of every kind the format carries (nested arrays
// included), written by the containers' own writers, each in both input
// forms of the target (the text, and the binary record behind it), plus a
// colon-form map text; one file each, into the folder given.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_priority.h"
#include "engine/ds/ds_stack_queue.h"
#include "engine/io/byte_stream.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/strings.h"
#include "fuzz/ds_fuzz_runtime.h"

namespace {

RValue Raw(uint32_t kind, int64_t payload)
{
    RValue v;
    v.i64 = payload;
    v.flags = 0;
    v.kind = kind;
    return v;
}

RValue Real(double d)
{
    RValue v = Raw(VALUE_REAL, 0);
    v.real = d;
    return v;
}

std::vector<RValue> EveryKind()
{
    std::vector<RValue> values = {Real(1.5), Raw(VALUE_UNDEFINED, 0), Raw(VALUE_INT32, 7), Raw(VALUE_INT64, -3),
                                  Raw(VALUE_PTR, 16), Raw(VALUE_REF, 0x0200000100000002LL)};
    RValue text = Raw(VALUE_UNDEFINED, 0);
    RValue_InitStringCopy(&text, "seed");
    values.push_back(text);
    RValue flag = Real(1);
    flag.kind = VALUE_BOOL;
    values.push_back(flag);
    RValue outer = Raw(VALUE_ARRAY, 0);
    outer.arr = ArrayRecord_Create();
    RValue inner = Raw(VALUE_ARRAY, 0);
    inner.arr = ArrayRecord_Create();
    ArrayRecord_SetGrow(&inner, &values[0], nullptr, 0);
    ArrayRecord_SetGrow(&inner, &text, nullptr, 1);
    ArrayRecord_SetGrow(&outer, &values[2], nullptr, 0);
    ArrayRecord_SetGrow(&outer, &inner, nullptr, 1);
    RValue_Release(&inner);
    values.push_back(outer);
    return values;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Both input forms of the fuzz target for one hex text.
bool WriteSeeds(const std::string& folder, const std::string& name, const std::string& hex)
{
    ByteStream stream;
    stream.FromHex(hex.c_str());
    std::string binary = "\x01";
    binary.append(reinterpret_cast<const char*>(stream.Data()), static_cast<size_t>(stream.Capacity()));
    return WriteFile(folder + "/" + name + ".txt", std::string(1, '\0') + hex) &&
           WriteFile(folder + "/" + name + ".bin", binary);
}

template <typename C>
std::string Written(const C& container)
{
    RValue result = Raw(VALUE_UNDEFINED, 0);
    container.WriteText(&result);
    std::string text = RValue_StringTextOrEmpty(&result);
    RValue_Release(&result);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    DsFuzz_Quiet();
    DsFuzz_Begin();
    bool fine = true;
    {
        std::vector<RValue> values = EveryKind();
        CDS_List list;
        CDS_Stack stack;
        CDS_Queue queue;
        CDS_Priority priority;
        CDS_HashMap map;
        CDS_CellGrid grid(2, static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i) {
            RValue index = Real(static_cast<double>(i));
            list.Add(&values[i]);
            stack.Push(&values[i]);
            queue.Enqueue(&values[i]);
            priority.Add(&values[i], &index);
            map.Add(&index, &values[i]);
            grid.SetCell(static_cast<int32_t>(i % 2), static_cast<int32_t>(i), &values[i]);
        }
        RValue taken = *queue.Dequeue();
        RValue_Release(&taken);
        fine = WriteSeeds(folder, "list", Written(list)) && WriteSeeds(folder, "stack", Written(stack)) &&
               WriteSeeds(folder, "queue", Written(queue)) && WriteSeeds(folder, "priority", Written(priority)) &&
               WriteSeeds(folder, "map", Written(map)) && WriteSeeds(folder, "grid", Written(grid)) &&
               WriteFile(folder + "/map_colon.txt", std::string(1, '\0') + "1:6162:3FF0000000000000,2:3FF:6869");
        for (RValue& v : values)
            RValue_Release(&v);
    }
    DsFuzz_End();
    if (!fine) {
        std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], folder.c_str());
        return 1;
    }
    return 0;
}
