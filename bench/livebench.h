#pragma once

// Prints what live analysis of a 48 kHz input costs, as the meter window runs it: 10 ms
// blocks into the engine and a measurement handed over every 80 ms, in percent of one core,
// beside its target. Returns false if the target is missed.
bool benchLive();
