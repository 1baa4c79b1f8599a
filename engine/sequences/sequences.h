// Sequence entries as the step calls them. Least form: sequences and
// animation curves come with their subsystem; until then rooms hold none.
#pragma once

class CRoom;

class CSequenceRegistry {
public:
    // Runs event (type, number) of the room's sequence instances.
    static void FireRoomEvent(CRoom* room, int type, int number);
};

void Sequence_UpdateAll(CRoom* room);
void Sequence_DeliverBroadcasts();
