/*
 * Gives access to font files linked into the program as raw bytes. A macro declares the begin and
 * end symbols of each face, a second pairs them with a name in one static table, and the two group
 * functions return adjoining slices of that table, which stay valid as long as it does.
 */
#include "vimra/text/embedded_faces.hpp"

#include <array>
#include <cstddef>

// Begin and end of each face's bytes, from the generated assembler file.
#define VIMRA_FACE_SYMBOLS(n) \
  extern const std::uint8_t vimra_face_##n##_begin[]; \
  extern const std::uint8_t vimra_face_##n##_end[];

extern "C" {
VIMRA_FACE_SYMBOLS(0) VIMRA_FACE_SYMBOLS(1) VIMRA_FACE_SYMBOLS(2) VIMRA_FACE_SYMBOLS(3)
VIMRA_FACE_SYMBOLS(4) VIMRA_FACE_SYMBOLS(5) VIMRA_FACE_SYMBOLS(6) VIMRA_FACE_SYMBOLS(7)
VIMRA_FACE_SYMBOLS(8) VIMRA_FACE_SYMBOLS(9) VIMRA_FACE_SYMBOLS(10) VIMRA_FACE_SYMBOLS(11)
VIMRA_FACE_SYMBOLS(12) VIMRA_FACE_SYMBOLS(13) VIMRA_FACE_SYMBOLS(14) VIMRA_FACE_SYMBOLS(15)
VIMRA_FACE_SYMBOLS(16) VIMRA_FACE_SYMBOLS(17) VIMRA_FACE_SYMBOLS(18) VIMRA_FACE_SYMBOLS(19)
}

namespace vimra::text {
namespace {

// Splits the table by position: faces 0 to 3 form group A and 4 to 19 group B, so reordering faces
// can move them between groups.
constexpr std::size_t kGroupA = 4;
constexpr std::size_t kFaces = 20;

// Matched to the bytes by index alone, so the included list must keep the order of the symbols. A
// surplus name fails to compile; a shortfall leaves empty names at the end.
constexpr std::array<std::string_view, kFaces> kNames = {
#include "embedded_face_names.inc"
};

#define VIMRA_FACE(n) \
  EmbeddedFace{kNames[n], {vimra_face_##n##_begin, vimra_face_##n##_end}}

const std::array<EmbeddedFace, kFaces> kFacesTable = {
    VIMRA_FACE(0),  VIMRA_FACE(1),  VIMRA_FACE(2),  VIMRA_FACE(3),  VIMRA_FACE(4),
    VIMRA_FACE(5),  VIMRA_FACE(6),  VIMRA_FACE(7),  VIMRA_FACE(8),  VIMRA_FACE(9),
    VIMRA_FACE(10), VIMRA_FACE(11), VIMRA_FACE(12), VIMRA_FACE(13), VIMRA_FACE(14),
    VIMRA_FACE(15), VIMRA_FACE(16), VIMRA_FACE(17), VIMRA_FACE(18), VIMRA_FACE(19),
};

}  // namespace

std::span<const EmbeddedFace> embedded_faces_group_a() {
  return std::span(kFacesTable).first(kGroupA);
}

std::span<const EmbeddedFace> embedded_faces_group_b() {
  return std::span(kFacesTable).subspan(kGroupA);
}

}  // namespace vimra::text
