// The audio engine's entries as the runner calls them. Least form: the mixer,
// voices and output devices come with the audio engine; until then every call
// succeeds and plays nothing.
#pragma once

void Audio_Init();
void Audio_FrameUpdate();
void Audio_FlushPendingChanges();
void Audio_StopAll();
void Audio_End();
// Posts the asynchronous audio system status event once the game runs.
// Least form: there is no output device to report on yet.
void Audio_PostSystemStatusEvent();
