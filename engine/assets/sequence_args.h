// Reading sequence, animation-curve and track arguments of the built-ins:
// each takes the object itself when the argument is one (of the right
// object kind), else a handle, name or id resolved through its table. A
// null answer is left to the built-in; the only errors raised are the
// handle reader's (a ref of another type, an index outside the table's
// capacity). Also the names of sequences and curves in the asset lookup.
// May call: the sequence and curve tables, the track-id map, the argument
// readers, the asset name lookup.
#pragma once

#include <cstdint>

struct RValue;
class CSequence;
class CAnimCurve;
class CSequenceBaseTrack;

// Argument n as a sequence: a sequence object; else a string naming one
// (the first slot with that name; null, quietly, when none); else a
// sequence handle checked against the table's capacity (null for an empty
// slot inside it).
CSequence* Sequence_FromArg(const RValue* args, int32_t n);
// Argument n as an animation curve: a curve object; else a curve handle (a
// string goes through the number conversion, not a name lookup) checked
// against the table's capacity (null for an empty slot inside it).
CAnimCurve* AnimCurve_FromArg(const RValue* args, int32_t n);
// Argument n as a track: a track object; else a 32-bit track id looked up
// in the track-id map (null, quietly, for an unknown id).
CSequenceBaseTrack* SequenceTrack_FromArg(const RValue* args, int32_t n);

// Installs the name readers of asset kinds 11 (sequence) and 12 (curve).
void SequenceAssets_InstallNames();
