// Timelines (TMLN): an offset table, then per timeline its record {name,
// moment count, per moment {step, event record offset}}, and per moment an
// event record whose single action carries the code index.
#include "tools/datafile/chunk_writers.h"

#include "tools/datafile/data_file_writer.h"

namespace {
// Only the code index at byte 32 of an action record is read.
constexpr size_t kMomentActionWordsBeforeCode = 8;
} // namespace

void Chunk_WriteTMLN(ChunkContext& context)
{
    const auto& timelines = context.game.timelines;
    ByteBuilder& out = context.out;
    std::vector<ByteBuilder::Label> records;
    out.PutU32(static_cast<uint32_t>(timelines.size()));
    for (const auto& timeline : timelines) {
        records.push_back(timeline ? out.NewLabel() : ByteBuilder::kNoLabel);
        out.PutOffset(records.back());
    }
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (!timelines[i])
            continue;
        const std::string path = Path_Index("$.timelines", i);
        const auto& moments = timelines[i]->moments;
        out.Bind(records[i]);
        out.PutOffset(context.strings.RefOrNone(timelines[i]->name, path + ".name"));
        out.PutU32(static_cast<uint32_t>(moments.size()));
        std::vector<ByteBuilder::Label> events(moments.size());
        for (size_t k = 0; k < moments.size(); ++k) {
            events[k] = out.NewLabel();
            out.PutI32(moments[k].step);
            out.PutOffset(events[k]);
        }
        for (size_t k = 0; k < moments.size(); ++k) {
            const std::string momentPath = Path_Index(path + ".moments", k);
            const int32_t code =
                moments[k].code.empty() ? -1 : context.code.Find(moments[k].code, momentPath + ".code");
            const ByteBuilder::Label action = out.NewLabel();
            out.Bind(events[k]);
            out.PutU32(1); // action count
            out.PutOffset(action);
            out.Bind(action);
            out.PutZeros(4 * kMomentActionWordsBeforeCode);
            out.PutI32(code);
        }
    }
}
