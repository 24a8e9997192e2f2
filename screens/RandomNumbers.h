// The program's one pseudo-random generator: a linear congruential generator that starts
// from seed 1 and is never reseeded, so every start of the program sees the same sequence.
#pragma once

#include <windows.h>

#include <atomic>

extern std::atomic<DWORD> RandomSeed;

// The next value, 0 ... 32767.
int NextRandom();
