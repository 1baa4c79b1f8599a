// The pointer-list layout that room records and their layer lists share: a
// count, then one offset per record, then the records, each bound to its
// offset as it is written.
#pragma once

#include <vector>

#include "tools/datafile/byte_builder.h"

// Binds `list` here and writes `items` in that layout, `put(item, index)`
// writing each record.
template <typename Item, typename Put>
void PutRecordList(ByteBuilder& out, ByteBuilder::Label list, const std::vector<Item>& items, Put put)
{
    out.Bind(list);
    out.PutU32(static_cast<uint32_t>(items.size()));
    std::vector<ByteBuilder::Label> records(items.size());
    for (ByteBuilder::Label& record : records) {
        record = out.NewLabel();
        out.PutOffset(record);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        out.Bind(records[i]);
        put(items[i], i);
    }
}
