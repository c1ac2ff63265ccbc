#pragma once
// What a TIFF or DNG file says about itself beyond its pixels: the tags of its
// first directory (IFD0), its Exif directory and its GPS directory that import
// and the viewer need. Only the header, those three directories and the wanted
// values are read, by position; pixel data never.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/bytes.hpp"
#include "qxd/container/positioned_file.hpp"

namespace farnu {

struct Rational {
  std::uint32_t num = 0, den = 0;
  friend bool operator==(const Rational&, const Rational&) = default;
};
struct SignedRational {
  std::int32_t num = 0, den = 0;
  friend bool operator==(const SignedRational&, const SignedRational&) = default;
};

// Every field is absent when its tag was missing, had the wrong type or count, or
// could not be read. The record owns its texts and buffers and releases them as a
// unit when it is destroyed.
struct TiffCharacterization {
  std::optional<std::pair<double, double>> gps_position;  // latitude, longitude; south and west negative
  std::optional<std::string> taken_at;                    // Exif DateTimeOriginal
  std::optional<std::string> profile_name;                // DNG ProfileName
  std::optional<base::Bytes> icc_profile;                 // InterColorProfile
  std::optional<std::string> camera_calibration_signature;
  std::optional<std::string> profile_calibration_signature;
  std::optional<base::Bytes> xmp;                         // the raw XMP packet
  std::optional<std::uint32_t> iso;                       // Exif ISOSpeedRatings
  std::optional<float> altitude_m;                        // negative below sea level
  std::optional<Rational> focal_length, f_number, exposure_time;
  std::optional<SignedRational> baseline_exposure;        // DNG BaselineExposure, EV
  friend bool operator==(const TiffCharacterization&, const TiffCharacterization&) = default;
};

// The walk over a file opened read-only and closed before returning. Errors:
// "{path}: {system error}" when it cannot be opened, "not a TIFF/DNG" for any
// header but a classic TIFF's, else the failed directory read's
// "read at {offset}: {system error}". Nothing partial is returned.
std::expected<TiffCharacterization, std::string> read_tiff_characterization(const std::filesystem::path& path);
// The same walk over a file already open (or bytes in memory).
std::expected<TiffCharacterization, std::string> read_tiff_characterization(const qxd::PositionedFile& file);

}  // namespace farnu
