#pragma once
// A call's spool file read when the call is kept: frames of a u16 length and a
// sealed record (XChaCha20-Poly1305 under the spool key, `spool_nonce` of the
// record's index, no associated data), as `SpoolWriter` appends them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/wave/spool_record.hpp"

namespace qorvat::wave {

// The spool file's path and the key its records are sealed under.
struct WaveSpoolHandle {
  std::filesystem::path path;
  base::Secret<32> key;
};

// Overwrites the handle's key with zeros.
void wipe_wave_key(WaveSpoolHandle& spool);

// Where the reading of a spool stopped.
enum class SpoolStop : std::uint8_t {
  end,        // fewer than 2 bytes left
  torn,       // the last record lost its end in a crash: silent
  truncated,  // a length runs past the end with more than a torn record's bytes left
  sealed,     // a record did not open under the key
};

struct SpoolRead {
  std::vector<SpoolRecord> records;  // in file order
  std::size_t unparseable = 0;
  SpoolStop stop = SpoolStop::end;
  std::uint64_t stop_index = 0;   // the record it stopped at
  std::uint64_t stop_offset = 0;  // that record's body offset
};

// The records of a spool file's bytes.
SpoolRead read_spool(base::ByteView file, const base::Secret<32>& key);

}  // namespace qorvat::wave
