#pragma once
// The faces the renderer can draw: each added from an owned copy of its font file, named
// by its typographic family where it has one, and found by family, weight, style and
// stretch with the nearest-weight rule of CSS font matching.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace vimra::text {

// A face's identifier in its database; stable for the database's life.
struct FaceId {
  std::uint32_t index = 0;
  auto operator<=>(const FaceId&) const = default;
};

enum class FaceStyle : std::uint8_t { normal, italic, oblique };

inline constexpr std::uint16_t kStretchNormal = 5;  // OS/2 width class

// Preference of a face's weight for a wanted one, lower first (CSS font matching): from
// 400 to 500 the weights up to 500 come first, then lighter ones, then heavier; below 400
// lighter ones first; above 500 heavier ones first.
std::tuple<int, int> weight_rank(int wanted, int weight);

struct FaceInfo {
  FaceId id;
  std::string family;  // typographic family (name 16) where present, else name 1
  std::uint16_t weight = 400;
  FaceStyle style = FaceStyle::normal;
  std::uint16_t stretch = kStretchNormal;
};

// One parsed face; its bytes, FreeType face and HarfBuzz font live as long as it does.
class Face {
 public:
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face();

  const FaceInfo& info() const { return info_; }
  hb_font_t* hb_font() const { return hb_font_; }  // scaled to font units
  FT_FaceRec_* ft_face() const { return ft_face_; }
  int units_per_em() const { return upem_; }
  // Ascender and descender in font units, both positive downwards from the top.
  float ascender() const { return ascender_; }
  float descender() const { return descender_; }
  bool has_char(char32_t c) const;
  // Bitmap-only faces (colour emoji strikes) have no outlines to scale.
  bool scalable() const;

 private:
  friend class FontDatabase;
  Face() = default;

  FaceInfo info_;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  FT_FaceRec_* ft_face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
  int upem_ = 1000;
  float ascender_ = 0;
  float descender_ = 0;
};

class FontDatabase {
 public:
  FontDatabase();
  FontDatabase(FontDatabase&&) noexcept;
  FontDatabase& operator=(FontDatabase&&) noexcept;
  ~FontDatabase();

  // Copies the file and adds each face it holds. Bytes that do not parse as a font add
  // nothing, and nothing is reported: such a face simply never matches.
  void add_face(std::span<const std::uint8_t> bytes);
  // The family that the generic name "sans-serif" stands for.
  void set_sans_serif_family(std::string family);

  // The best face of `family` for the weight, style and stretch; family names match
  // without regard to ASCII case or spaces.
  std::optional<FaceId> query(std::string_view family, std::uint16_t weight,
                              FaceStyle style = FaceStyle::normal,
                              std::uint16_t stretch = kStretchNormal) const;
  // Every face of `family`, best match first.
  std::vector<FaceId> family_faces(std::string_view family, std::uint16_t weight,
                                   FaceStyle style = FaceStyle::normal,
                                   std::uint16_t stretch = kStretchNormal) const;

  // The parsed face, or nullptr when the id names none.
  const Face* face(FaceId id) const;
  std::size_t size() const { return faces_.size(); }

 private:
  FT_LibraryRec_* library_ = nullptr;
  std::vector<std::unique_ptr<Face>> faces_;
  std::string sans_serif_;
};

}  // namespace vimra::text
