#pragma once
// A finished file named beside what its folder already holds: the wanted name
// when it is free, else "name (1).ext", "name (2).ext", …. A taken name is
// never replaced; the rename is exclusive, so two writers never share a name.

#include <expected>
#include <filesystem>
#include <string>

#include "base/atomic_file.hpp"

namespace base {

// "name (n).ext" for n ≥ 1 ("name (n)" without an extension); the name itself for 0.
std::string numbered_name(const std::string& name, unsigned n);

// Publishes `pending` (a file in the folder of `wanted`) under the first free
// numbered name of `wanted`'s file name; the path it took, or "{path}: {reason}".
std::expected<std::filesystem::path, std::string> publish_numbered(base::PendingFile& pending,
                                                                   const std::filesystem::path& wanted);

}  // namespace base
