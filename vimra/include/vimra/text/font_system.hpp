#pragma once
// The shaping side's view of the fonts: the database, the locale, the fallback policy and
// the font-matching caches built from them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vimra/text/fallback.hpp"
#include "vimra/text/font_database.hpp"

namespace vimra::text {

// What a text asks of its face.
struct FaceRequest {
  std::string_view family;
  std::uint16_t weight = 400;
  FaceStyle style = FaceStyle::normal;
  std::uint16_t stretch = kStretchNormal;
};

class FontSystem {
 public:
  FontSystem(FontDatabase db, std::string locale, FallbackPolicy policy);

  const FontDatabase& db() const { return db_; }
  const std::string& locale() const { return locale_; }
  const FallbackPolicy& fallback_policy() const { return policy_; }

  // Adds a face and forgets every match made so far.
  void add_face(std::span<const std::uint8_t> bytes);

  // The faces to try, in order, for a character of `script` in a text that asks for
  // `request`: the best face of the requested family, the faces of the script's families,
  // those of the common list, then every other face of the database, the faces nearest the
  // requested weight first.
  std::span<const FaceId> fallback_chain(const FaceRequest& request, ScriptTag script);
  // The first face of the chain that has `c`; the chain's first face when none has it
  // (it draws its missing-glyph box). False when the database has no face at all.
  bool face_for(char32_t c, std::span<const FaceId> chain, FaceId& out) const;

 private:
  FontDatabase db_;
  std::string locale_;
  FallbackPolicy policy_;
  std::unordered_map<std::string, std::vector<FaceId>> chains_;
};

}  // namespace vimra::text
