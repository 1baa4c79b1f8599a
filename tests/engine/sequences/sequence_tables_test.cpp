// The sequence and curve tables and the track-id map: slots filled with
// gaps, the capacity they reach, the own index a slot gives, names that are
// not set, and ids replaced and taken out.
#include "engine/sequences/anim_curve.h"
#include "engine/sequences/anim_curve_registry.h"
#include "engine/sequences/sequence_record.h"
#include "engine/sequences/sequence_registry.h"
#include "engine/sequences/sequence_track.h"
#include "engine/sequences/track_id_map.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SequenceTables, SlotsCapacityAndNames)
{
    CSequenceRegistry::Install(2, std::make_unique<CSequence>());
    EXPECT_EQ(CSequenceRegistry::Capacity(), 3) << "a slot past the end grows the table to reach it";
    EXPECT_EQ(CSequenceRegistry::SequenceAt(2)->m_index, 2);
    EXPECT_EQ(CSequenceRegistry::SequenceAt(2)->m_kind, CSequence::kObjectKind);
    for (int32_t empty : {-1, 0, 1, 3})
        EXPECT_EQ(CSequenceRegistry::SequenceAt(empty), nullptr) << empty;
    CSequenceRegistry::Install(-1, std::make_unique<CSequence>());
    CSequenceRegistry::Reserve(1);
    EXPECT_EQ(CSequenceRegistry::Capacity(), 3) << "neither a negative slot nor a smaller reserve shrinks it";

    // An unnamed sequence is not found by any name, the empty one included.
    EXPECT_EQ(CSequenceRegistry::FindByName(""), nullptr);
    CSequenceRegistry::Install(1, std::make_unique<CSequence>());
    CSequenceRegistry::SequenceAt(1)->SetName("seq_a");
    CSequenceRegistry::SequenceAt(2)->SetName("seq_a");
    EXPECT_EQ(CSequenceRegistry::FindByName("seq_a")->m_index, 1);
    EXPECT_EQ(CSequenceRegistry::FindByName("SEQ_A"), nullptr);
    CSequenceRegistry::SequenceAt(1)->SetName(nullptr);
    EXPECT_EQ(CSequenceRegistry::FindByName("seq_a")->m_index, 2);
    EXPECT_EQ(CSequenceRegistry::FindByName(nullptr), nullptr);
    CSequenceRegistry::Clear();
    EXPECT_EQ(CSequenceRegistry::Capacity(), 0);

    CAnimCurveRegistry::Install(0, std::make_unique<CAnimCurve>());
    CAnimCurveRegistry::Reserve(8);
    EXPECT_EQ(CAnimCurveRegistry::Capacity(), 8);
    EXPECT_EQ(CAnimCurveRegistry::CurveAt(0)->m_kind, CAnimCurve::kObjectKind);
    EXPECT_EQ(CAnimCurveRegistry::CurveAt(0)->Name(), nullptr);
    EXPECT_EQ(CAnimCurveRegistry::CurveAt(7), nullptr);
    EXPECT_EQ(CAnimCurveRegistry::CurveAt(8), nullptr);
    CAnimCurveRegistry::Clear();
}

TEST(SequenceTables, TrackIdsMapToTracks)
{
    CSequenceBaseTrack first;
    CSequenceBaseTrack second;
    first.m_id = 5;
    second.m_id = 5;
    EXPECT_EQ(first.m_kind, CSequenceBaseTrack::kObjectKind);
    TrackIdMap_Add(&first);
    EXPECT_EQ(TrackIdMap_Find(5), &first);
    EXPECT_EQ(TrackIdMap_Find(6), nullptr);
    TrackIdMap_Add(&second);
    EXPECT_EQ(TrackIdMap_Find(5), &second) << "a later track with the id replaces the earlier";
    TrackIdMap_Add(nullptr);
    TrackIdMap_Remove(5);
    TrackIdMap_Remove(5);
    EXPECT_EQ(TrackIdMap_Find(5), nullptr);
    TrackIdMap_Clear();
}

} // namespace
