/*
 * Loads font files from memory and finds faces by family, weight, style and stretch. Each face is
 * opened in both FreeType and HarfBuzz over one shared copy of the bytes, and its names and style
 * values are read once, when it is added. Queries then rank those stored values only. A face's id
 * is its place in the face list, and the faces must be released before the FreeType library that
 * made them.
 */
#include "vimra/text/font_database.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <limits>
#include <new>
#include <tuple>
#include <utility>
#include <cstdlib>

namespace vimra::text {
namespace {

// "Noto Sans Symbols 2", "noto sans symbols2" and "NotoSansSymbols2" name one family.
std::string family_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (char c : name) {
    if (c == ' ') continue;
    // Folds ASCII letters only; the bytes of other UTF-8 characters pass unchanged.
    key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return key;
}

// Asks for the length first, then for the text. HarfBuzz counts the terminator in the capacity
// passed in but not in the length it hands back, hence the extra byte and the final resize.
std::string name_entry(hb_face_t* face, hb_ot_name_id_t id) {
  unsigned int size = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
  if (size == 0) return {};
  std::string text(size + 1, '\0');
  unsigned int capacity = size + 1;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &capacity, text.data());
  text.resize(capacity);
  return text;
}

int style_rank(FaceStyle wanted, FaceStyle style) {
  static constexpr int kOrder[3][3] = {
      // normal, italic, oblique faces for a wanted normal, italic, oblique style
      {0, 2, 1},
      {2, 0, 1},
      {2, 1, 0},
  };
  return kOrder[static_cast<int>(wanted)][static_cast<int>(style)];
}

}  // namespace

// Follows the CSS order of preference; the lower pair wins. For a wanted 400, weight 500 gives {0,
// 100}, 300 gives {1, 100} and 600 gives {2, 200}. Below 400 lighter faces come first, above 500
// heavier ones do.
std::tuple<int, int> weight_rank(int wanted, int weight) {
  if (wanted >= 400 && wanted <= 500) {
    if (weight >= wanted && weight <= 500) return {0, weight - wanted};
    if (weight < wanted) return {1, wanted - weight};
    return {2, weight - wanted};
  }
  if (wanted < 400) {
    if (weight <= wanted) return {0, wanted - weight};
    return {1, weight - wanted};
  }
  if (weight >= wanted) return {0, weight - wanted};
  return {1, wanted - weight};
}

// The shared bytes are a member and so outlive this body, as they must: both handles read from
// them until they are released.
Face::~Face() {
  if (hb_font_ != nullptr) hb_font_destroy(hb_font_);
  if (ft_face_ != nullptr) FT_Done_Face(ft_face_);
}

bool Face::has_char(char32_t c) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(hb_font_, c, &glyph) != 0;
}

bool Face::scalable() const { return FT_IS_SCALABLE(ft_face_); }

FontDatabase::FontDatabase() {
  if (FT_Init_FreeType(&library_) != 0) throw std::bad_alloc();
}

// The source is left with a null library, which its destructor skips, so the library is closed
// once only.
FontDatabase::FontDatabase(FontDatabase&& other) noexcept
    : library_(std::exchange(other.library_, nullptr)),
      faces_(std::move(other.faces_)),
      sans_serif_(std::move(other.sans_serif_)) {}

FontDatabase& FontDatabase::operator=(FontDatabase&& other) noexcept {
  if (this != &other) {
    // The old faces go before their library, as in the destructor, and before the new ones arrive.
    faces_.clear();
    if (library_ != nullptr) FT_Done_FreeType(library_);
    library_ = std::exchange(other.library_, nullptr);
    faces_ = std::move(other.faces_);
    sans_serif_ = std::move(other.sans_serif_);
  }
  return *this;
}

FontDatabase::~FontDatabase() {
  faces_.clear();  // the faces before the library they came from
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

// Adds every face of a font file or collection. Data that FreeType cannot open adds nothing, and a
// single bad face in a collection is skipped, both without an error.
void FontDatabase::add_face(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max()))
    return;
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  // Index -1 opens no particular face and only reports how many there are.
  FT_Face probe = nullptr;
  if (FT_New_Memory_Face(library_, owned->data(), static_cast<FT_Long>(owned->size()), -1,
                         &probe) != 0)
    return;
  FT_Long count = probe->num_faces;
  FT_Done_Face(probe);

  // The blob only points at the bytes, without a copy or a destroy callback, so each face must
  // hold on to the shared buffer.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(owned->data()),
                                   static_cast<unsigned int>(owned->size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  for (FT_Long index = 0; index < count; ++index) {
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(library_, owned->data(), static_cast<FT_Long>(owned->size()), index,
                           &ft) != 0)
      continue;
    hb_face_t* hb_face = hb_face_create(blob, static_cast<unsigned int>(index));
    auto face = std::unique_ptr<Face>(new Face());
    face->bytes_ = owned;
    face->ft_face_ = ft;
    face->hb_font_ = hb_font_create(hb_face);
    face->upem_ = static_cast<int>(hb_face_get_upem(hb_face));
    // No scale is set on the font, so the values are in font units. HarfBuzz gives a negative
    // descender below the baseline; it is stored negated, so -200 becomes 200.
    hb_font_extents_t extents{};
    hb_font_get_h_extents(face->hb_font_, &extents);
    face->ascender_ = static_cast<float>(extents.ascender);
    face->descender_ = static_cast<float>(-extents.descender);

    FaceInfo& info = face->info_;
    // Must equal the index at which the face is pushed below, since face() looks it up that way.
    // Skipped faces use up no id.
    info.id = FaceId{static_cast<std::uint32_t>(faces_.size())};
    // The typographic family comes first because the older family name often includes the weight,
    // which would split one family into several.
    info.family = name_entry(hb_face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
    if (info.family.empty()) info.family = name_entry(hb_face, HB_OT_NAME_ID_FONT_FAMILY);
    if (info.family.empty() && ft->family_name != nullptr) info.family = ft->family_name;
    // FreeType marks a missing OS/2 table with version 0xFFFF; the coarser style flags serve then.
    // Weights or widths out of range leave the defaults in place.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 != nullptr && os2->version != 0xFFFF) {
      if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) info.weight = os2->usWeightClass;
      if (os2->usWidthClass >= 1 && os2->usWidthClass <= 9) info.stretch = os2->usWidthClass;
      if (os2->fsSelection & (1u << 9)) info.style = FaceStyle::oblique;
      // Tested after oblique so that italic wins when both bits are set.
      if (os2->fsSelection & 1u) info.style = FaceStyle::italic;
    } else {
      if (ft->style_flags & FT_STYLE_FLAG_BOLD) info.weight = 700;
      if (ft->style_flags & FT_STYLE_FLAG_ITALIC) info.style = FaceStyle::italic;
    }
    hb_face_destroy(hb_face);  // the font keeps its own reference
    faces_.push_back(std::move(face));
  }
  // Drops this function's own reference; the HarfBuzz faces made above keep theirs.
  hb_blob_destroy(blob);
}

void FontDatabase::set_sans_serif_family(std::string family) { sans_serif_ = std::move(family); }

std::vector<FaceId> FontDatabase::family_faces(std::string_view family, std::uint16_t weight,
                                               FaceStyle style, std::uint16_t stretch) const {
  std::string key = family_key(family == "sans-serif" ? std::string_view(sans_serif_) : family);
  std::vector<const Face*> found;
  for (const auto& face : faces_)
    if (family_key(face->info().family) == key) found.push_back(face.get());
  // Compared left to right, so width outweighs style and style outweighs weight: an italic of the
  // wanted width comes before an upright face one width class away. The id breaks ties, which
  // makes the order the same on each run.
  auto rank = [&](const Face* f) {
    const FaceInfo& i = f->info();
    return std::tuple(std::abs(int(i.stretch) - int(stretch)), style_rank(style, i.style),
                      weight_rank(weight, i.weight), i.id.index);
  };
  std::sort(found.begin(), found.end(),
            [&](const Face* a, const Face* b) { return rank(a) < rank(b); });
  std::vector<FaceId> ids;
  ids.reserve(found.size());
  for (const Face* f : found) ids.push_back(f->info().id);
  return ids;
}

std::optional<FaceId> FontDatabase::query(std::string_view family, std::uint16_t weight,
                                          FaceStyle style, std::uint16_t stretch) const {
  auto ids = family_faces(family, weight, style, stretch);
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

// An id past the end gives null. The pointer stays good while more faces are added, since the list
// holds pointers to the faces and not the faces themselves.
const Face* FontDatabase::face(FaceId id) const {
  return id.index < faces_.size() ? faces_[id.index].get() : nullptr;
}

}  // namespace vimra::text
