// The chart overlay settings (overlap.dat in the per-user folder): one
// 898-byte record read whole at start-up and written by the exit routine.
// The chart units own its fields.
#pragma once
#include <cstdint>

constexpr int kOverlapConfigSize = 898;
extern std::uint8_t g_OverlapConfig[kOverlapConfigSize];

// Zeroes the record, reads the file over it and clears the two run-time parts
// (offsets 33 and 482, 16 bytes each). A missing file leaves zeros.
void ReadOverlapConfig();
// Writes the record atomically; 0 when the file cannot be written.
int WriteOverlapConfig();
