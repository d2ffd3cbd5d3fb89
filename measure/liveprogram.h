#pragma once
// Live input needs Qt Multimedia, whose libraries take longer to load than a whole file takes
// to measure and more memory than the file's measuring needs: ringlume-measure leaves the
// live options to a program of their own, ringlume-measure-live, which it runs in its place.

#include <string>

// Runs ringlume-measure-live in this process's place with the same arguments; returns only
// when it cannot, with the reason.
std::string runLiveProgram(char **argv);
