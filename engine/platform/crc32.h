// CRC-32 (reflected polynomial 0xEDB88320) as the runner keys string values:
// the register starts at 0xFFFFFFFF and is stepped byte by byte through a
// 256-entry table, and is returned without the final inversion that the
// checksum form applies.
// Invariant: the table is built once, on first use, and never changes.
// May call: nothing.
#pragma once

#include <cstdint>

// The register after the bytes of a NUL-terminated text; 0xFFFFFFFF for null.
uint32_t CRC32_ComputeString(const char* text);
