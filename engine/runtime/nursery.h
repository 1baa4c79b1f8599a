// The frame scratch area of the collector. Least form: reset once a frame;
// the area itself comes with the collector.
#pragma once

void Nursery_Reset();
