// CRC-32 (reflected polynomial 0xEDB88320) as the runner keys string values
// and checks data: the register starts at 0xFFFFFFFF and is stepped byte by
// byte through a 256-entry table, and is returned without the final
// inversion that the checksum form applies (so it is the complement of the
// usual CRC-32 of the same bytes).
// Invariant: the table is built once (at start-up, or on first use) and
// never changes afterwards.
// May call: nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// Builds the table; later calls do nothing.
void CRC32_BuildTable();
// The register after the bytes; 0xFFFFFFFF for none (or null).
uint32_t CRC32_Compute(const void* bytes, size_t length);
// The register after the bytes of a NUL-terminated text; 0xFFFFFFFF for null.
uint32_t CRC32_ComputeString(const char* text);
