// Sequence entries as the step calls them. Least form: sequences and
// animation curves come with their subsystem; until then rooms hold none.
#pragma once

#include "engine/sequences/sequence_registry.h"

void Sequence_UpdateAll(CRoom* room);
void Sequence_DeliverBroadcasts();
// Prepares every loaded sequence for playing; false when one cannot be.
// Least form: no sequence is loaded yet, so there is nothing to refuse.
bool Sequence_PrepareAll();
