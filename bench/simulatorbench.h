#pragma once

// Prints the strobe simulator's frame times beside their targets, one core.
void benchSimulator();
