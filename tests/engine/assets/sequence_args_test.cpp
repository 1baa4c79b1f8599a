// Sequence, animation-curve and track arguments resolved over tables with
// gaps: objects of the right and the wrong kind, names (sequences only),
// handles and numbers inside and outside the capacity, empty slots, unknown
// track ids, and values that are no number; and the sequences and curves
// named in the asset lookup.
#include "engine/assets/asset_lookup.h"
#include "engine/assets/sequence_args.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"
#include "engine/sequences/anim_curve.h"
#include "engine/sequences/anim_curve_registry.h"
#include "engine/sequences/sequence_record.h"
#include "engine/sequences/sequence_registry.h"
#include "engine/sequences/sequence_track.h"
#include "engine/sequences/track_id_map.h"
#include "engine/world/asset_names.h"
#include "tests/engine/vm/vm_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

template <typename Asset>
std::unique_ptr<Asset> Named(const char* name)
{
    auto asset = std::make_unique<Asset>();
    asset->SetName(name);
    return asset;
}

class SequenceArgs : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        // Sequences: 0 unnamed, 1 "seq_intro", 2 empty, 3 "seq_intro" again;
        // capacity 4.
        CSequenceRegistry::Install(0, Named<CSequence>(nullptr));
        CSequenceRegistry::Install(1, Named<CSequence>("seq_intro"));
        CSequenceRegistry::Install(3, Named<CSequence>("seq_intro"));
        // Curves: 0 "curve_a", 1 "curve_b", 2 and 3 empty; capacity 4.
        CAnimCurveRegistry::Install(0, Named<CAnimCurve>("curve_a"));
        CAnimCurveRegistry::Install(1, Named<CAnimCurve>("curve_b"));
        CAnimCurveRegistry::Reserve(4);
        // Tracks with ids 0 and 7.
        for (int32_t id : {0, 7}) {
            m_tracks.push_back(std::make_unique<CSequenceBaseTrack>());
            m_tracks.back()->m_id = id;
            TrackIdMap_Add(m_tracks.back().get());
        }
        SequenceAssets_InstallNames();
    }
    void TearDown() override
    {
        Asset_SetNameReader(ASSET_SEQUENCE, nullptr);
        Asset_SetNameReader(ASSET_ANIMCURVE, nullptr);
        TrackIdMap_Clear();
        m_tracks.clear();
        CSequenceRegistry::Clear();
        CAnimCurveRegistry::Clear();
        VmTest::TearDown();
    }

    static RValue Ref(int32_t tag, int32_t index)
    {
        RValue v;
        v.i64 = RefValue_Make(tag, index);
        v.flags = 0;
        v.kind = VALUE_REF;
        return v;
    }
    static RValue Object(KZObjectBase* object)
    {
        RValue v;
        v.obj = object;
        v.flags = 0;
        v.kind = VALUE_OBJECT;
        return v;
    }
    static RValue Text(const char* text)
    {
        RValue v;
        v.flags = 0;
        RValue_InitStringCopy(&v, text);
        return v;
    }

    // Resolves the argument with the resolver, and gives the last error
    // text reported on the way ("" when none) in *error.
    template <typename Resolver>
    static auto Resolve(Resolver resolve, RValue argument, std::string* error)
    {
        Error_ClearLast();
        testing::internal::CaptureStdout();
        auto* resolved = resolve(&argument, 0);
        testing::internal::GetCapturedStdout();
        *error = Error_GetLastText();
        RValue_Release(&argument);
        return resolved;
    }

    std::vector<std::unique_ptr<CSequenceBaseTrack>> m_tracks;
};

// The resolver's answer: a slot of its table (-1 for null); for tracks, the
// track's id.
struct ResolveCase {
    const char* what;
    RValue argument;
    int32_t expected;
    const char* error;  // the last report, "" for none
};

constexpr const char* kNoError = "";

TEST_F(SequenceArgs, SequencesFromObjectsNamesAndHandles)
{
    CAnimCurve* curve = CAnimCurveRegistry::CurveAt(0);
    KZObjectBase plain(0, kSlotKindUnset);
    const ResolveCase cases[] = {
        {"a sequence object", Object(CSequenceRegistry::SequenceAt(3)), 3, kNoError},
        {"a track object", Object(m_tracks[1].get()), -1, kNoError},
        {"a curve object", Object(curve), -1, kNoError},
        {"a plain struct", Object(&plain), -1, kNoError},
        {"a name two sequences have", Text("seq_intro"), 1, kNoError},
        {"a name nothing has", Text("seq_outro"), -1, kNoError},
        {"the empty name (slot 0 has none)", Text(""), -1, kNoError},
        {"a curve's name", Text("curve_a"), -1, kNoError},
        {"a handle", Ref(kRefTypeSequence, 1), 1, kNoError},
        {"a number", Real(3), 3, kNoError},
        {"an empty slot inside the capacity", Ref(kRefTypeSequence, 2), -1, kNoError},
        {"the capacity", Ref(kRefTypeSequence, 4), -1,
         "Unknown Function argument 1 invalid reference to (sequence) - requested 4 max is 4"},
        {"a negative number", Real(-1), -1,
         "Unknown Function argument 1 invalid reference to (sequence) - requested -1 max is 4"},
        {"a handle of another type", Ref(kRefTypeAnimCurve, 1), -1,
         "Unknown Function argument 1 invalid reference to (sequence) - requested -1 max is 4"},
    };
    for (const ResolveCase& c : cases) {
        std::string error;
        const CSequence* sequence = Resolve(Sequence_FromArg, c.argument, &error);
        EXPECT_EQ(sequence != nullptr ? sequence->m_index : -1, c.expected) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST_F(SequenceArgs, CurvesFromObjectsAndHandlesButNotNames)
{
    KZObjectBase plain(0, kSlotKindUnset);
    const ResolveCase cases[] = {
        {"a curve object", Object(CAnimCurveRegistry::CurveAt(1)), 1, kNoError},
        {"a sequence object", Object(CSequenceRegistry::SequenceAt(1)), -1, kNoError},
        {"a plain struct", Object(&plain), -1, kNoError},
        {"a handle", Ref(kRefTypeAnimCurve, 0), 0, kNoError},
        {"a number", Real(1), 1, kNoError},
        {"a string of digits is a number", Text("1"), 1, kNoError},
        {"an empty slot inside the capacity", Ref(kRefTypeAnimCurve, 3), -1, kNoError},
        {"the capacity", Real(4), -1,
         "Unknown Function argument 1 invalid reference to (animcurve) - requested 4 max is 4"},
        {"a handle of another type", Ref(kRefTypeSequence, 0), -1,
         "Unknown Function argument 1 invalid reference to (animcurve) - requested -1 max is 4"},
    };
    for (const ResolveCase& c : cases) {
        std::string error;
        const CAnimCurve* curve = Resolve(AnimCurve_FromArg, c.argument, &error);
        EXPECT_EQ(curve != nullptr ? curve->m_index : -1, c.expected) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // A curve's name is not looked up: it is a value that is no number,
    // reported, and it names no curve (not the 0 the failed conversion
    // answers).
    std::string error;
    EXPECT_EQ(Resolve(AnimCurve_FromArg, Text("curve_b"), &error), nullptr);
    EXPECT_NE(error, kNoError);
}

TEST_F(SequenceArgs, TracksFromObjectsAndIds)
{
    const ResolveCase cases[] = {
        {"a track object", Object(m_tracks[1].get()), 7, kNoError},
        {"a sequence object", Object(CSequenceRegistry::SequenceAt(1)), -1, kNoError},
        {"an id", Real(7), 7, kNoError},
        {"id 0", Real(0), 0, kNoError},
        {"an unknown id", Real(8), -1, kNoError},
        {"a negative id", Real(-7), -1, kNoError},
        {"a string of digits", Text("7"), 7, kNoError},
    };
    for (const ResolveCase& c : cases) {
        std::string error;
        const CSequenceBaseTrack* track = Resolve(SequenceTrack_FromArg, c.argument, &error);
        EXPECT_EQ(track != nullptr ? track->m_id : -1, c.expected) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // A value that is no number is reported and names no track, not track 0.
    std::string error;
    EXPECT_EQ(Resolve(SequenceTrack_FromArg, Text("track"), &error), nullptr);
    EXPECT_NE(error, kNoError);
}

TEST_F(SequenceArgs, ResolvingKeepsTheCallersErrorFlag)
{
    std::string error;
    Error_SetHappened(true);
    testing::internal::CaptureStdout();
    RValue handle = Ref(kRefTypeSequence, 1);
    EXPECT_NE(Sequence_FromArg(&handle, 0), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Error_Happened());
    Error_ClearLast();
    EXPECT_NE(Resolve(Sequence_FromArg, Ref(kRefTypeSequence, 1), &error), nullptr);
    EXPECT_FALSE(Error_Happened());
    EXPECT_EQ(Resolve(Sequence_FromArg, Ref(kRefTypeSequence, 9), &error), nullptr);
    EXPECT_TRUE(Error_Happened()) << "a report during the reading stays reported";
}

TEST_F(SequenceArgs, SequencesAndCurvesInTheAssetLookup)
{
    struct SequenceNameCase {
        int32_t index;
        int32_t kind;
        const char* name;  // null: names nothing
    };
    const SequenceNameCase names[] = {
        {1, ASSET_SEQUENCE, "seq_intro"}, {3, ASSET_SEQUENCE, "seq_intro"}, {0, ASSET_SEQUENCE, nullptr},
        {2, ASSET_SEQUENCE, nullptr},     {4, ASSET_SEQUENCE, nullptr},     {-1, ASSET_SEQUENCE, nullptr},
        {1, ASSET_ANIMCURVE, "curve_b"},  {3, ASSET_ANIMCURVE, nullptr},    {9, ASSET_ANIMCURVE, nullptr},
    };
    for (const SequenceNameCase& c : names) {
        const char* name = Asset_GetName(c.index, c.kind);
        EXPECT_EQ(name != nullptr ? std::string(name) : "<null>", c.name != nullptr ? c.name : "<null>")
            << c.kind << " " << c.index;
    }
    struct SequenceFindCase {
        const char* name;
        int32_t index;
        int32_t kind;
    };
    // A sequence named like a curve is found first.
    CSequenceRegistry::Install(5, Named<CSequence>("curve_a"));
    const SequenceFindCase finds[] = {
        {"seq_intro", 1, ASSET_SEQUENCE},
        {"curve_b", 1, ASSET_ANIMCURVE},
        {"curve_a", 5, ASSET_SEQUENCE},
        {"seq_none", -1, -1},
    };
    for (const SequenceFindCase& c : finds) {
        int32_t kind = -1;
        EXPECT_EQ(Asset_FindByName(c.name, &kind), c.index) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
}

} // namespace
