/*
 * Keeps the loaded faces and works out, for a request and a script, the order in which faces are
 * tried for a character. fallback_chain builds that order once per request and script and caches
 * it in chains_; face_for then walks it. The spans handed out point into the cache, so they must
 * not be used after add_face.
 */
#include "vimra/text/font_system.hpp"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace vimra::text {

FontSystem::FontSystem(FontDatabase db, std::string locale, FallbackPolicy policy)
    : db_(std::move(db)), locale_(std::move(locale)), policy_(policy) {}

void FontSystem::add_face(std::span<const std::uint8_t> bytes) {
  db_.add_face(bytes);
  // A cached chain lists faces from the whole database, so a new face could belong in any of them.
  chains_.clear();
}

std::span<const FaceId> FontSystem::fallback_chain(const FaceRequest& request, ScriptTag script) {
  // The terminator and the 16 fixed bytes after it keep different requests from sharing a key.
  std::string key(request.family);
  key.push_back('\0');
  for (std::uint32_t v : {std::uint32_t(request.weight), std::uint32_t(request.style),
                          std::uint32_t(request.stretch), script})
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  auto [it, fresh] = chains_.try_emplace(std::move(key));
  if (!fresh) return it->second;

  std::vector<FaceId>& chain = it->second;
  auto forbidden = policy_.forbidden_fallback();
  auto add_family = [&](std::string_view family, bool best_only) {
    // The forbidden list does not apply to the family asked for by name, which gives its single
    // best face.
    if (std::find(forbidden.begin(), forbidden.end(), family) != forbidden.end() && !best_only)
      return;
    auto ids = db_.family_faces(family, request.weight, request.style, request.stretch);
    if (best_only && ids.size() > 1) ids.resize(1);
    for (FaceId id : ids)
      if (std::find(chain.begin(), chain.end(), id) == chain.end()) chain.push_back(id);
  };
  add_family(request.family, true);
  for (std::string_view family : policy_.script_fallback(script)) add_family(family, false);
  for (std::string_view family : policy_.common_fallback()) add_family(family, false);
  // Faces before this point keep the policy's order; only those after it are sorted by weight.
  std::size_t rest = chain.size();
  for (std::uint32_t i = 0; i < db_.size(); ++i)
    if (std::find(chain.begin(), chain.begin() + rest, FaceId{i}) == chain.begin() + rest) {
      const Face* face = db_.face(FaceId{i});
      bool banned = std::find(forbidden.begin(), forbidden.end(), face->info().family) !=
                    forbidden.end();
      if (!banned) chain.push_back(FaceId{i});
    }
  // The rest by nearness to the requested weight, so that a bold text's fallback letters
  // come from a bold face; equal ones in database order.
  auto nearness = [&](FaceId id) {
    int weight = db_.face(id)->info().weight;
    return std::tuple(std::abs(weight - int(request.weight)), weight_rank(request.weight, weight));
  };
  std::stable_sort(chain.begin() + rest, chain.end(),
                   [&](FaceId a, FaceId b) { return nearness(a) < nearness(b); });
  return chain;
}

bool FontSystem::face_for(char32_t c, std::span<const FaceId> chain, FaceId& out) const {
  if (chain.empty()) return false;
  for (FaceId id : chain)
    if (db_.face(id)->has_char(c)) {
      out = id;
      return true;
    }
  // No face has the character, so the first one stands in; false means an empty chain and nothing
  // else.
  out = chain.front();
  return true;
}

}  // namespace vimra::text
