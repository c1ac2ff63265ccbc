#pragma once
// The storage engine's error value and the block type every layer moves.

#include <array>
#include <cstdint>
#include <expected>
#include <string>

namespace belmistrad {

inline constexpr std::size_t kBlockSize = 4096;
using Block = std::array<std::uint8_t, kBlockSize>;
using Seal = std::array<std::uint8_t, 32>;
using Key = std::array<std::uint8_t, 32>;

enum class VaultErrorKind : std::uint8_t {
  Io,
  BadMagic,
  SealVerification,
  Corrupt,
  WriteVerification,
  OutOfBounds,
  RollbackFence,
  TractFull,
  Busy,  // another open holds the file
};

struct VaultError {
  VaultErrorKind kind = VaultErrorKind::Io;
  std::string text;          // Io: the platform's error; Corrupt: the refusal; Busy: the file
  std::uint64_t number = 0;  // WriteVerification, OutOfBounds: block; RollbackFence: plow

  static VaultError io(std::string text) { return {VaultErrorKind::Io, std::move(text), 0}; }
  static VaultError bad_magic() { return {VaultErrorKind::BadMagic, {}, 0}; }
  static VaultError seal_verification() { return {VaultErrorKind::SealVerification, {}, 0}; }
  static VaultError corrupt(std::string text) {
    return {VaultErrorKind::Corrupt, std::move(text), 0};
  }
  static VaultError write_verification(std::uint64_t block) {
    return {VaultErrorKind::WriteVerification, {}, block};
  }
  static VaultError out_of_bounds(std::uint64_t block) {
    return {VaultErrorKind::OutOfBounds, {}, block};
  }
  static VaultError rollback_fence(std::uint64_t plow) {
    return {VaultErrorKind::RollbackFence, {}, plow};
  }
  static VaultError tract_full() { return {VaultErrorKind::TractFull, {}, 0}; }
  static VaultError busy(std::string file) { return {VaultErrorKind::Busy, std::move(file), 0}; }

  std::string message() const;
  bool operator==(const VaultError&) const = default;
};

void to_text(std::string& out, const VaultError& e);

template <class T>
using VaultResult = std::expected<T, VaultError>;

// The refusal text every engine path uses when both mirror devices are gone.
inline constexpr const char* kNoDevices = "mirror has no devices";

}  // namespace belmistrad
