// The legacy joystick pass: up to two joysticks, their stick directions and
// buttons 1-8 performed as the old joystick events (numbered among the mouse
// events), each step between the keyboard and the mouse passes.
// Invariant: a game with no object listening to a joystick event never
// opens or reads a joystick; the answer is worked out on the first pass and
// kept for the run.
// Main thread only. May call: the input event passes, os_joystick, the run
// options.
#pragma once

void Joystick_Events();
// The devices changed (a joystick came or went): look again.
void Joystick_Redetect();
// Forgets the first pass's answer and the joysticks found (game start, tests).
void Joystick_Reset();
