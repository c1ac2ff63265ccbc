#pragma once
// Allocator settings for a long-running process.

namespace base {

// Buffers below a few MiB come from the heap, and freed heap memory is kept for
// reuse up to a bound instead of being handed back at once. Without this, glibc
// maps and unmaps every buffer above its threshold (about 128 KiB at first) and
// trims the heap top after each burst, so a path that builds a few hundred KiB
// per call faults all of it in again on every call. Returns whether the
// allocator took the settings (false on other C libraries and under sanitizers,
// which keep their own allocator). Call once at start-up, before threads start.
bool tune_heap() noexcept;

}  // namespace base
