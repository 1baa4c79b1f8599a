#include "engine/sequences/sequences.h"

void CSequenceRegistry::FireRoomEvent(CRoom*, int, int) {}
void Sequence_UpdateAll(CRoom*) {}
void Sequence_DeliverBroadcasts() {}

bool Sequence_PrepareAll() { return true; }
