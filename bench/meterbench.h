#pragma once

#include <string>

// Prints the meter's figures beside their targets: ringlume-measure on a 30 s, 48 kHz file
// against `sox FILE -n stats`, its peak memory on a ten-minute file, and the two demodulators
// on the speed and noise targets, and the lock-groove clicks. Files go into `folder`. Returns false
// if a run failed.
bool benchMeter(const std::string &folder);
