#pragma once

#include <string>

// Prints the lock-groove click timer's figures beside their targets: ringlume-measure --clicks
// on a ten-minute recording, its time and peak memory, and the reading's error against the
// speed the recording was made at. Files go into `folder`. Returns false if a run failed.
bool benchClicks(const std::string &folder);
