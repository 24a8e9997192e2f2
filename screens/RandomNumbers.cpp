/*
 * Steps the shared linear congruential seed and returns bits 16 to 30 of it.
 */
#include "RandomNumbers.h"

std::atomic<DWORD> RandomSeed{1};

int NextRandom() {
    const DWORD seed = RandomSeed * 214013u + 2531011u;  // modulo 2^32
    RandomSeed = seed;
    return (int)((seed >> 16) & 0x7FFF);
}
