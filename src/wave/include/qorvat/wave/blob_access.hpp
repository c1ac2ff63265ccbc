#pragma once
// The blob store as the recording jobs see it, behind two callables the program
// fills from its storage (load_blob_verified and save_blob with its vault), so
// that tests put a store in memory in their place.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "base/bytes.hpp"

namespace qorvat::wave {

using BlobHash = std::array<std::uint8_t, 32>;
// The verified bytes of a blob, or none when it is not held or fails its content check.
using BlobLoad = std::function<std::optional<base::Bytes>(const BlobHash&)>;
// Stores `bytes` under their content hash, or says why not.
using BlobSave = std::function<std::expected<void, std::string>(const BlobHash& hash, base::ByteView bytes)>;

}  // namespace qorvat::wave
