#include "engine/datafile/debug_info.h"
#include "tests/support/temp_folder.h"
#include "tools/datafile/form_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DebugInfo, SideFilePathReplacesTheExtension)
{
    EXPECT_EQ(DebugInfo_PathFor("/games/kavo/data.win"), "/games/kavo/data.kzdebug");
    EXPECT_EQ(DebugInfo_PathFor("/games/v1.2/data"), "/games/v1.2/data.kzdebug");
}

TEST(DebugInfo, RecordsByCodeIndex)
{
    TempFolder folder;
    // DBGI: per-code table {2, 0, 7}, record offsets {recordAt, 0}.
    // The chunk's payload starts at byte 16; the record lies in a second chunk.
    std::vector<uint8_t> dbgi;
    for (uint32_t word : {3u, 1u, 0u, 7u, 2u, 0u, 0u})
        Form_PutU32(dbgi, word);
    const uint32_t recordAt = 16 + static_cast<uint32_t>(dbgi.size()) + 8;
    std::memcpy(&dbgi[5 * 4], &recordAt, 4);
    FormWriter writer;
    writer.AddChunk("DBGI", dbgi);
    writer.AddChunk("INST", {0xAB, 0, 0, 0});
    ASSERT_TRUE(writer.WriteFile(folder.File("game.kzdebug")));

    testing::internal::CaptureStdout();
    EXPECT_TRUE(DebugInfo_Load(folder.File("game.win")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(DebugInfo_ForCode(0), nullptr);  // record 1 has offset 0
    ASSERT_NE(DebugInfo_ForCode(1), nullptr);
    EXPECT_EQ(*DebugInfo_ForCode(1), 0xAB);
    EXPECT_EQ(DebugInfo_ForCode(2), nullptr);  // record 7 is outside the table
    EXPECT_EQ(DebugInfo_ForCode(3), nullptr);
    EXPECT_EQ(DebugInfo_ForCode(-1), nullptr);
    DebugInfo_Free();
    EXPECT_EQ(DebugInfo_ForCode(1), nullptr);
}

TEST(DebugInfo, MalformedSideFileIsIgnored)
{
    TempFolder folder;
    std::vector<uint8_t> dbgi;
    Form_PutU32(dbgi, 1000);  // a count far beyond the chunk
    FormWriter writer;
    writer.AddChunk("DBGI", dbgi);
    ASSERT_TRUE(writer.WriteFile(folder.File("game.kzdebug")));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(DebugInfo_Load(folder.File("game.win")));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("\"DBGI\" tables run past the chunk"), std::string::npos);
    EXPECT_EQ(DebugInfo_ForCode(0), nullptr);
    // No side file at all is fine.
    EXPECT_TRUE(DebugInfo_Load(folder.File("other.win")));
}

} // namespace
