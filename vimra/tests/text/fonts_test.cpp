/*
 * Checks which faces the renderer embeds and how a character finds its face. A request is matched
 * by family and weight, then goes through the script's family, the common list and the rest of the
 * database; emoji and text selectors override the family before layout. The cases look at this
 * path at its stages: database queries, fallback chains, presentation spans, and the face recorded
 * on laid-out glyphs. Most lookups go through the shared full_renderer(), while the case that adds
 * faces builds its own.
 */
#include <gtest/gtest.h>
#include <hb.h>

#include <string>
#include <vector>

#include "text/text_fixture.hpp"
#include "vimra/text/layout.hpp"

namespace vimra::text {
namespace {

using testing::face_family;
using testing::face_name;
using testing::full_renderer;

// The order is relied on by index elsewhere: group a's first face is used as Open Sans Regular,
// and group b's third as Oxanium Regular. Moving an entry breaks those cases too.
TEST(TextFaces, EmbeddedInTheRenderersOrder) {
  std::vector<std::string_view> a, b;
  for (const auto& f : embedded_faces_group_a()) a.push_back(f.name);
  for (const auto& f : embedded_faces_group_b()) b.push_back(f.name);
  EXPECT_EQ(a, (std::vector<std::string_view>{"Open Sans Regular", "Open Sans Bold",
                                              "Noto Sans Symbols 2", "Noto Color Emoji"}));
  EXPECT_EQ(b, (std::vector<std::string_view>{
                   "Oxanium ExtraLight", "Oxanium Light", "Oxanium Regular", "Oxanium Medium",
                   "Oxanium SemiBold", "Oxanium Bold", "Oxanium ExtraBold", "Noto Sans Symbols",
                   "Noto Sans Math", "Noto Sans Mono", "Noto Sans Arabic", "Noto Sans Devanagari",
                   "Noto Sans Thai", "Noto Sans Armenian", "Noto Sans Georgian",
                   "Noto Sans Runic"}));
}

TEST(TextFaces, EveryEmbeddedFaceParsesWithItsFamily) {
  TextRenderer& r = full_renderer();
  // Four faces of group a plus sixteen of group b. The assertion stops the case before the loop
  // asks for ids that do not exist.
  ASSERT_EQ(r.fonts().db().size(), 20u);
  for (std::uint32_t i = 0; i < 20; ++i) {
    std::string name(face_name(FaceId{i}));
    // rfind with position 0 can match only at the start, so a result of 0 means "starts with". One
    // font spells its family "Noto Sans Symbols2", without the space in its face name, and is
    // mapped by hand.
    std::string family = face_family(r, FaceId{i});
    // The face's name starts with its family: "Oxanium ExtraLight" is family "Oxanium".
    EXPECT_EQ(name.rfind(family == "Noto Sans Symbols2" ? "Noto Sans Symbols 2" : family, 0), 0u)
        << name << " has family " << family;
  }
}

TEST(TextFaces, FamilyAndWeightMatching) {
  struct Case {
    std::string_view family;
    std::uint16_t weight;
    std::string_view face;  // empty: no match
  };
  // With no exact weight, a request above 500 prefers heavier faces and one below 400 prefers
  // lighter ones, then the other side. So Open Sans 600 gives Bold (700), while 300 finds nothing
  // lighter and gives Regular (400). From 400 to 500 the search goes up to 500 first: Oxanium 450
  // gives Medium. Family names ignore case, sans-serif stands for Open Sans, and an unknown family
  // gives no match instead of a default.
  const Case cases[] = {
      {"Open Sans", 400, "Open Sans Regular"},   {"Open Sans", 700, "Open Sans Bold"},
      {"Open Sans", 600, "Open Sans Bold"},      {"Open Sans", 300, "Open Sans Regular"},
      {"Open Sans", 900, "Open Sans Bold"},      {"Oxanium", 800, "Oxanium ExtraBold"},
      {"Oxanium", 200, "Oxanium ExtraLight"},    {"Oxanium", 400, "Oxanium Regular"},
      {"Oxanium", 450, "Oxanium Medium"},        {"Oxanium", 600, "Oxanium SemiBold"},
      {"oxanium", 700, "Oxanium Bold"},
      {"Noto Sans Symbols 2", 400, "Noto Sans Symbols 2"},
      {"Noto Sans Symbols", 400, "Noto Sans Symbols"}, {"sans-serif", 400, "Open Sans Regular"},
      {"Helvetica", 400, ""},
  };
  const FontDatabase& db = full_renderer().fonts().db();
  for (const Case& c : cases) {
    auto id = db.query(c.family, c.weight);
    if (c.face.empty()) {
      EXPECT_FALSE(id) << c.family;
    } else {
      // Fatal, because the next line dereferences the result.
      ASSERT_TRUE(id) << c.family;
      EXPECT_EQ(face_name(*id), c.face) << c.family << " " << c.weight;
    }
  }
}

TEST(TextFaces, DozenalDigitsAreOneEmGlyphsOfOxaniumRegular) {
  const FontDatabase& db = full_renderer().fonts().db();
  const Face* regular = db.face(*db.query("Oxanium", 400));
  // Twelve digits on control characters U+0010 to U+001B, which ordinary text does not use.
  for (char32_t c = 0x10; c <= 0x1B; ++c) {
    hb_codepoint_t glyph = 0;
    ASSERT_TRUE(hb_font_get_nominal_glyph(regular->hb_font(), c, &glyph));
    // An advance equal to the units per em is one em, so at size 20 a digit is 20 wide, as checked
    // below.
    EXPECT_EQ(hb_font_get_glyph_h_advance(regular->hb_font(), glyph), regular->units_per_em());
    hb_glyph_extents_t extents{};
    ASSERT_TRUE(hb_font_get_glyph_extents(regular->hb_font(), glyph, &extents));
    // A glyph can be mapped and have an advance and still be blank; a non-zero width rules that
    // out.
    EXPECT_GT(extents.width, 0) << "digit " << int(c - 0x10) << " has an outline";
  }
  // The other Oxanium weights lack them, so a text of any family and weight falls back to
  // the regular face.
  for (std::string_view family : {"Open Sans", "Oxanium"})
    for (std::uint16_t weight : {200, 400, 600, 700, 800}) {
      auto layout = full_renderer().layout("\x10\x15\x1a\x1b", Attrs{std::string(family), weight},
                                           {20, 24});
      for (const LayoutGlyph& g : layout->lines()[0].glyphs) {
        EXPECT_EQ(face_name(g.face), "Oxanium Regular") << family << " " << weight;
        EXPECT_FLOAT_EQ(g.w, 20.0f);
      }
    }
}

TEST(TextFaces, MonoSubsetHoldsItsThreeRanges) {
  const FontDatabase& db = full_renderer().fonts().db();
  const Face* mono = db.face(*db.query("Noto Sans Mono", 400));
  // Samples from the three ranges: the joiners U+200C and U+200D, the currency signs U+20AC to
  // U+20BF, and box drawing with blocks, U+2500 to U+259F. U+25A0 in the next list is the first
  // character past the end. Latin letters and digits are absent, so the face cannot draw ordinary
  // text. The plus sign turns the character into a number for printing.
  for (char32_t c : {0x200Cu, 0x200Du, 0x20ACu, 0x20BFu, 0x2500u, 0x2588u, 0x259Fu})
    EXPECT_TRUE(mono->has_char(c)) << std::hex << +c;
  for (char32_t c : {0x41u, 0x30u, 0x25A0u, 0x2190u})
    EXPECT_FALSE(mono->has_char(c)) << std::hex << +c;
}

TEST(TextFaces, AddedFaceIsSeenByLaterLookupsAndGarbageAddsNothing) {
  TextRenderer r;
  EXPECT_EQ(r.fonts().db().size(), 4u);
  FaceRequest oxanium{"Oxanium", 400};
  // Asked for before the face is added, so a chain kept from this call would show up as a wrong
  // first face in the second one.
  auto before = r.fonts().fallback_chain(oxanium, HB_SCRIPT_LATIN);
  EXPECT_NE(face_family(r, before.front()), "Oxanium");
  const std::uint8_t junk[] = {0, 1, 0, 0, 0, 9, 9, 9};
  // Bytes that do not parse as a font are ignored without an error, and the count stays at 4.
  r.add_face(junk);
  EXPECT_EQ(r.fonts().db().size(), 4u);
  r.add_face(embedded_faces_group_b()[2].bytes);
  auto after = r.fonts().fallback_chain(oxanium, HB_SCRIPT_LATIN);
  EXPECT_EQ(face_family(r, after.front()), "Oxanium");
  // U+0013 is one of the digits that only Oxanium Regular has among the Oxanium weights, so this
  // confirms which weight was added.
  EXPECT_TRUE(r.fonts().db().face(after.front())->has_char(0x13));
}

// The family names of the spans a text becomes; empty for a plain text.
std::vector<std::pair<std::string, std::string>> spans_of(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  // An empty list means that no override applies and the text can be laid out with its given
  // attributes.
  for (const Span& s : presentation_spans(text, Attrs{"Open Sans"}))
    out.emplace_back(std::string(s.text), s.attrs.family);
  return out;
}

TEST(TextPresentation, SelectorCases) {
  using Spans = std::vector<std::pair<std::string, std::string>>;
  const std::string emoji = "Noto Color Emoji", symbols = "Noto Sans Symbols 2";
  const std::string given = "Open Sans";
  struct Case {
    std::string text;
    Spans spans;
  };
  // U+FE0F asks for emoji and U+FE0E for text style. A selector affects just the one character
  // before it and stays in that character's span; text around it keeps the given family. A second
  // selector in a row has no character left to change, so it falls into a span with the given
  // family.
  const Case cases[] = {
      {"\u263A\uFE0F", {{"\u263A\uFE0F", emoji}}},
      {"\u263A\uFE0E", {{"\u263A\uFE0E", symbols}}},
      {"ab\u263A\uFE0Fcd", {{"ab", given}, {"\u263A\uFE0F", emoji}, {"cd", given}}},
      {"\uFE0Fab", {}},  // a leading selector overrides nothing
      {"a\uFE0F\uFE0F", {{"a\uFE0F", emoji}, {"\uFE0F", given}}},
      {"x\u2764\uFE0F\u2764\uFE0E",
       {{"x", given}, {"\u2764\uFE0F", emoji}, {"\u2764\uFE0E", symbols}}},
      {"plain text", {}},
      {"\xFF\uFE0F", {{"\xFF\uFE0F", emoji}}},  // an ill-formed byte counts as one character
  };
  for (const Case& c : cases) EXPECT_EQ(spans_of(c.text), c.spans) << c.text;
}

TEST(TextPresentation, SelectedFaceDrawsTheCharacter) {
  TextRenderer& r = full_renderer();
  // The same heart both times, so the selector alone decides the face.
  for (auto [text, face] : {std::pair{"\u2764\uFE0F", "Noto Color Emoji"},
                            std::pair{"\u2764\uFE0E", "Noto Sans Symbols 2"}}) {
    auto layout = r.layout(text, Attrs{"Open Sans"}, {14, 14});
    ASSERT_TRUE(layout);
    ASSERT_FALSE(layout->lines()[0].glyphs.empty());
    EXPECT_EQ(face_name(layout->lines()[0].glyphs[0].face), face) << text;
  }
}

// The faces the glyphs of `text` (family "Open Sans") come from.
std::vector<std::string_view> faces_of(std::string_view text) {
  // Font size 20 and line height 24. The result has one entry per glyph, not per character.
  auto layout = full_renderer().layout(text, Attrs{"Open Sans"}, {20, 24});
  std::vector<std::string_view> out;
  for (const LayoutLine& line : layout->lines())
    for (const LayoutGlyph& g : line.glyphs) out.push_back(face_name(g.face));
  return out;
}

TEST(TextFallback, CharactersComeFromTheNamedFace) {
  struct Case {
    std::string_view text;
    std::string_view face;
  };
  const Case cases[] = {
      {"\x13", "Oxanium Regular"},
      {"\u0928\u092E\u0938\u094D\u0924\u0947", "Noto Sans Devanagari"},
      {"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", "Noto Sans Thai"},
      {"\u2500\u2502", "Noto Sans Mono"},
      {"\u0533\u0561\u0580", "Noto Sans Armenian"},
      {"\u10D2\u10D0", "Noto Sans Georgian"},
      {"\u16A0\u16A2", "Noto Sans Runic"},
      {"\u0645\u0631\u062D\u0628\u0627", "Noto Sans Arabic"},
      {"\U0001F600", "Noto Color Emoji"},
      {"\U0001D400\U0001D401", "Noto Sans Math"},
  };
  // Shaping can merge or split characters, so the glyph count is not compared with the text
  // length. The emptiness check matters because the loop below would pass on no glyphs at all.
  for (const Case& c : cases) {
    auto faces = faces_of(c.text);
    ASSERT_FALSE(faces.empty()) << c.text;
    for (auto f : faces) EXPECT_EQ(f, c.face) << c.text;
  }
}

TEST(TextFallback, DozenalDigitInsideOpenSansIsOneEmOfOxanium) {
  // The literal is split because a hex escape takes as many hex digits as follow: "\x13b" would be
  // read as one escape. Weight 600 gives Open Sans Bold for the letters, while the digit comes
  // from Oxanium Regular, whatever the weight.
  auto layout = full_renderer().layout("a\x13" "b", Attrs{"Open Sans", 600}, {20, 24});
  auto glyphs = layout->lines()[0].glyphs;
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(face_name(glyphs[0].face), "Open Sans Bold");
  EXPECT_EQ(face_name(glyphs[1].face), "Oxanium Regular");
  EXPECT_FLOAT_EQ(glyphs[1].w, 20.0f);
  EXPECT_EQ(face_name(glyphs[2].face), "Open Sans Bold");
  // The letter after the digit starts one full em later, so the change of face leaves no gap or
  // overlap.
  EXPECT_FLOAT_EQ(glyphs[2].x, glyphs[1].x + 20.0f);
}

TEST(TextFallback, ScriptFamiliesComeBeforeTheCommonList) {
  TextRenderer& r = full_renderer();
  auto names = [&](hb_script_t script) {
    std::vector<std::string_view> out;
    for (FaceId id : r.fonts().fallback_chain({"Open Sans", 400}, script))
      out.push_back(face_name(id));
    return out;
  };
  // The expected order after the requested face and the script's own family. Oxanium Regular leads
  // the other weights.
  const std::vector<std::string_view> common = {
      "Oxanium Regular",     "Oxanium Medium",    "Oxanium Light",      "Oxanium ExtraLight",
      "Oxanium SemiBold",    "Oxanium Bold",      "Oxanium ExtraBold",  "Noto Color Emoji",
      "Noto Sans Symbols 2", "Noto Sans Symbols", "Noto Sans Math",     "Noto Sans Mono"};
  auto hebrew = names(HB_SCRIPT_HEBREW);  // no family of its own: straight to the common list
  // One requested face plus the twelve common ones. Without this check the iterator range below
  // could run past the end. Faces after the common list are not compared.
  ASSERT_GE(hebrew.size(), 1 + common.size());
  EXPECT_EQ(hebrew[0], "Open Sans Regular");
  EXPECT_EQ(std::vector(hebrew.begin() + 1, hebrew.begin() + 1 + common.size()), common);
  auto devanagari = names(HB_SCRIPT_DEVANAGARI);
  // The script's family takes index 1, which moves the common list from index 1 to index 2.
  EXPECT_EQ(devanagari[1], "Noto Sans Devanagari");
  EXPECT_EQ(std::vector(devanagari.begin() + 2, devanagari.begin() + 2 + common.size()), common);
  EXPECT_TRUE(FallbackPolicy{}.script_fallback(HB_SCRIPT_HEBREW).empty());
}

TEST(TextFallback, CharacterMissingFromEveryListComesFromTheRestOfTheDatabase) {
  // Hebrew has no family of its own and no face of the common list has it; Open Sans does.
  auto layout = full_renderer().layout("\u05E9\u05DC\u05D5\u05DD", Attrs{"Oxanium"}, {20, 24});
  auto glyphs = layout->lines()[0].glyphs;
  ASSERT_FALSE(glyphs.empty());
  for (const LayoutGlyph& g : glyphs) {
    EXPECT_EQ(face_name(g.face), "Open Sans Regular");
    // Glyph 0 is the missing-glyph box, so a matching face name alone would not prove that the
    // letter was found.
    EXPECT_NE(g.glyph, 0);
  }
  // A character no face has is the requested face's missing-glyph box.
  auto none = full_renderer().layout("\U0001F8FF", Attrs{"Oxanium"}, {20, 24});
  ASSERT_EQ(none->lines()[0].glyphs.size(), 1u);
  EXPECT_EQ(face_name(none->lines()[0].glyphs[0].face), "Oxanium Regular");
  EXPECT_EQ(none->lines()[0].glyphs[0].glyph, 0);
}

TEST(TextFallback, LettersFromTheRestOfTheDatabaseKeepTheRequestedWeight) {
  // Cyrillic, Hebrew and the Vietnamese tone letters are in no list; Open Sans has them.
  struct Case {
    std::string_view text;
    std::uint16_t weight;
    std::string_view face;
  };
  // Oxanium has faces near these weights but lacks the letters, so the requested weight is matched
  // again among the Open Sans faces. 600 and above give Bold; 500 has no exact face and takes 400
  // before 700, so it gives Regular. Taking the first face that has the letter would lose the
  // bold.
  const Case cases[] = {
      {"\u041F\u0440\u0438\u0432\u0435\u0442", 700, "Open Sans Bold"},
      {"\u041F\u0440\u0438\u0432\u0435\u0442", 600, "Open Sans Bold"},
      {"\u041F\u0440\u0438\u0432\u0435\u0442", 900, "Open Sans Bold"},
      {"\u041F\u0440\u0438\u0432\u0435\u0442", 500, "Open Sans Regular"},
      {"\u041F\u0440\u0438\u0432\u0435\u0442", 400, "Open Sans Regular"},
      {"\u041F\u0440\u0438\u0432\u0435\u0442", 200, "Open Sans Regular"},
      {"\u05E9\u05DC\u05D5\u05DD", 800, "Open Sans Bold"},
      {"\u1EC7\u1EBF", 700, "Open Sans Bold"},
      {"\u1EC7\u1EBF", 300, "Open Sans Regular"},
  };
  for (const Case& c : cases) {
    auto layout = full_renderer().layout(c.text, Attrs{"Oxanium", c.weight}, {20, 24});
    auto glyphs = layout->lines()[0].glyphs;
    ASSERT_FALSE(glyphs.empty()) << c.text;
    for (const LayoutGlyph& g : glyphs) {
      EXPECT_EQ(face_name(g.face), c.face) << c.text << " at " << c.weight;
      EXPECT_NE(g.glyph, 0) << c.text;
    }
  }
}

}  // namespace
}  // namespace vimra::text
