#pragma once
// The `image` document: one compressed picture (an attachment preview, an avatar,
// the start-up image) in the section "image". It is not a visual document: it has
// no planes, and the visual openers refuse it with kImageNotVisual.

#include <cstdint>
#include <string_view>

namespace qxd {

inline constexpr std::string_view kImageSection = "image";
// One wrapped value: an encoding byte and the picture's bytes.
inline constexpr std::string_view kImagePixelsField = "pixels";
// Avatars with a display name only: the sealed name, encoding kImageSealed.
inline constexpr std::string_view kImageNameField = "name";

// An AV1 still image; its size comes from the bitstream.
inline constexpr std::uint8_t kImageAv1 = 'a';
// An AV1 still image under the avatar seal.
inline constexpr std::uint8_t kImageSealed = 'e';

inline constexpr std::string_view kImageNotVisual =
    "an `image` document (icon/preview) is not a visual; it has no plane";

}  // namespace qxd
