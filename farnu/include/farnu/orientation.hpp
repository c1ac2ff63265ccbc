#pragma once
// What import's sources share: the orientation an Exif block states, the view
// transform an image document carries for it (pixels stay as stored; the viewer
// turns them), and interleaved RGB split into planes through one table per channel.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

// One step of a view transform.
struct ViewOp {
  std::string name;
  qxd::IdtClass idt_class = qxd::IdtClass::technical;
  std::vector<float> params;
  friend bool operator==(const ViewOp&, const ViewOp&) = default;
};
// The view transform of an image document: its space and its steps in order.
struct ViewTransform {
  std::string space;
  std::vector<ViewOp> ops;
  friend bool operator==(const ViewTransform&, const ViewTransform&) = default;
};

// The Exif Orientation (1 to 8; 1 is as stored) of an Exif block: the bytes after
// an APP1 segment's "Exif" and its two zero bytes, a TIFF header and directories.
// Only a SHORT entry counts.
std::optional<std::uint16_t> exif_orientation(base::ByteView exif);

// For 2 to 8: "qxd_rgb_linear" with the one technical step "orientation" [o].
std::optional<ViewTransform> orientation_view_transform(std::uint16_t orientation);

// Tables that map code values, one per channel, each at least max_code + 1 long.
struct ChannelLuts {
  std::array<std::span<const std::uint16_t>, 3> tables;  // R, G, B
  std::uint32_t max_code = 0;                            // the highest code the tables cover
};
// plane_c[j] = table_c[min(samples[3j + c], max_code)] for every pixel j, split
// among the data-parallel pool's workers. Stops the process when the planes are
// not each samples.size() / 3 long or a table is shorter than max_code + 1.
void split_rgb_through_luts(std::span<const std::uint16_t> samples, const ChannelLuts& luts,
                            std::span<std::uint16_t> r, std::span<std::uint16_t> g, std::span<std::uint16_t> b);

}  // namespace farnu
