// A sequence track's visibility from its tags.
#include "engine/sequences/sequence_track.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SequenceTrack, OnlyAnInvisibleTagHidesATrack)
{
    struct Case {
        std::vector<int32_t> tags;
        bool visible;
    };
    const Case cases[] = {
        {{}, true},
        {{kTrackTagLink}, true},
        {{kTrackTagDisable}, true},
        {{kTrackTagInvisible}, false},
        {{kTrackTagLink, kTrackTagDisable, kTrackTagInvisible}, false},
        {{7, -1}, true},
    };
    for (const Case& c : cases) {
        CSequenceBaseTrack track;
        track.m_tags = c.tags;
        EXPECT_EQ(track.IsVisible(), c.visible) << "tags: " << ::testing::PrintToString(c.tags);
    }
}

} // namespace
