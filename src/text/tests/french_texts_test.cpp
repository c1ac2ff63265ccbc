// The French table: its edge cases key by key, and the elision of "de" before
// a name.

#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/text/ui_text_languages.hpp"
#include "text_testing.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::glyphs;
using testing::LanguageScope;

// Checks the French texts through ui_text under a chosen language and display base. The tables of
// cases pair a key with the whole expected string and cover plurals, optional parts, list ends and
// landmark misses; separate tests take the elision of "de" byte by byte, the number bases, and
// texts that must not be formatted at all. Scope objects set the shared language and base and put
// them back, so they must be alive during each lookup.
constexpr std::string_view kWarning =
    " ATTENTION : l’appareil que tu tiens reste alors le SEUL capable de le réintégrer.";

TEST(FrenchTexts, EdgeCases) {
  // Must stand before the first ui_text call and last to the end of the test, because the lookup
  // reads the language set at that moment and the destructor undoes it.
  LanguageScope french(4);
  BaseScope base(10);
  // Only a count of exactly 1 takes the singular, so 0 gives "0 pairs". In key 239 the count
  // changes the noun "message" alone, hence "1 reçus", and keys 301 and 304 have a single
  // template, hence "1 appareils". For key 99 an absent owner drops the fleet part, while an empty
  // name keeps it and ends in "de ". Key 174 answers 255 with its last entry, the same as 11, but
  // keys 17 and 218 answer an index past the end with an empty text.
  const std::pair<UiTextKey, std::string> cases[] = {
      {ui_key<80>(1), "1 pair"},
      {ui_key<80>(0), "0 pairs"},
      {ui_key<80>(2), "2 pairs"},
      {ui_key<92>(1), "1 nouveau message"},
      {ui_key<92>(0), "0 nouveaux messages"},
      {ui_key<94>(1), "en conversation sur 1 jour"},
      {ui_key<94>(2), "en conversation sur 2 jours"},
      {ui_key<95>(2), "identité épinglée depuis le premier pliage · 2 appareils dans sa flotte"},
      {ui_key<239>(1, 5, 1), "1 message · 5 envoyés · 1 reçus"},
      {ui_key<239>(2, 1, 0), "2 messages · 1 envoyés · 0 reçus"},
      {ui_key<301>(1), "1 appareils demandent à rejoindre — écris les mots de celui que tu as en main"},
      {ui_key<304>(1), "correspondance… (1 appareils)"},
      {ui_key<437>("r", 1), "Entrée QXD · r · 1 ligne · touche Retour pour la liste"},
      {ui_key<439>(2, "4 KB"), "2 entrées · 4 KB · la plus récente en bas · touche une ligne pour son QXD"},
      {ui_key<88>("2s", false), "horloge décalée — 2s en retard"},
      {ui_key<88>("2s", true), "horloge décalée — 2s en avance"},
      // The fleet part, and its elision, only when the owner's name is there.
      {ui_key<99>(1, std::nullopt), "⚠ 1 tentative pour inscrire ton appareil"},
      {ui_key<99>(3, "Agathe"), "⚠ 3 tentatives pour inscrire ton appareil dans la flotte d’Agathe"},
      {ui_key<99>(2, "Hugo"), "⚠ 2 tentatives pour inscrire ton appareil dans la flotte de Hugo"},
      {ui_key<99>(2, ""), "⚠ 2 tentatives pour inscrire ton appareil dans la flotte de "},
      {ui_key<347>("Ève"), "Écris ton handle pour confirmer la réintégration d’Ève."},
      {ui_key<348>("Ève", false), "Écris ton handle pour confirmer la révocation d’Ève."},
      {ui_key<348>("ph", true), "Écris ton handle pour confirmer la révocation de ph." + std::string(kWarning)},
      {ui_key<415>("alpha"), "Vérification d’alpha…"},
      {ui_key<415>("stable"), "Vérification de stable…"},
      // Only the channel is elided; the version follows it as it is.
      {ui_key<424>("édition", "avant"), "Installation d’édition avant…"},
      {ui_key<424>("bêta", "1.2"), "Installation de bêta 1.2…"},
      {ui_key<17>(0), "Toi"},
      {ui_key<17>(14), "À propos"},
      {ui_key<17>(15), ""},
      {ui_key<18>(1), "Entre vous deux"},
      {ui_key<262>(1), "Lier"},
      {ui_key<218>(2), "image brute"},
      {ui_key<218>(10), ""},
      {ui_key<174>(6), "scellement de 12 secrets sur leurs clés"},
      {ui_key<174>(11), "test du canal sécurisé"},
      {ui_key<174>(255), "test du canal sécurisé"},
      {ui_key<164>(86400), "un jour"},
      {ui_key<164>(7200), ""},
      {ui_key<164>(0), ""},
      {ui_key<166>(8), "un octet"},
      {ui_key<166>(16), ""},
      {ui_key<112>(3), "un octet"},
      {ui_key<112>(4), ""},
      {ui_key<112>(44), ""},
      {ui_key<130>(0), "la raie de l’hydrogène"},
      {ui_key<130>(15), "l’Everest"},
      {ui_key<130>(24), "le rayon de la Terre"},
      {ui_key<130>(-12), ""},
      {ui_key<130>(1), ""},
      {ui_key<130>(92), ""},
      {ui_key<244>(true), "Touche encore — l’écarter"},
      {ui_key<269>(true), "Réactiver le son"},
      {ui_key<350>(true), "Libérer — sûr ?"},
      {ui_key<297>("tablette"), "tablette   · à proximité"},
      {ui_key<299>("lune"), "'lune' n’est pas un des mots"},
      {ui_key<551>("a.wav", true), "▶︎ enregistrement · a.wav — récupération…"},
      {ui_key<553>("a", "b", "c", false), "a b · c — touche pour les actions"},
      {ui_key<553>("a", "", "c", true), "a · c"},
      {ui_key<615>("Lun", "Zila"), "Zila point Lun"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      {ui_key<578>(1234, "tail"), "… (1234 octets antérieurs sur l’hôte)\ntail"},
      {ui_key<580>(-1), "(aucune sortie, exit -1)"},
      {ui_key<441>("a", "b", 50), "Journal sur l’appareil · a sur b (50%) · expire tout seul en 24–48h"},
      {ui_key<101>(), "la limite des pièces jointes est de 256 MB"},
      {ui_key<57>("tel"), "cet appareil : tel"},
      {ui_key<187>("v1", "bonjour"), "avant · v1: bonjour"},
      {ui_key<34>(), "☎ no direct path"},
      {ui_key<33>(), "☎ onde entrante — ⚠ aucun chemin direct"},
      {ui_key<603>(), "velmask"},
      {ui_key<623>(), "Réglages"},
  };
  // Whole strings are compared, so the typographic apostrophe, the double spaces and the line
  // breaks in the expected texts count too.
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

// "de" before a device's name: "d’" before a vowel or y, whatever its case or
// accent; the full form before h, other letters, non-letters and anything
// that is not a whole UTF-8 character. The name itself is never changed.
TEST(FrenchTexts, AddingADeviceElidesDeBeforeItsName) {
  // No base is set here, because key 311 carries a name and no number.
  LanguageScope french(4);
  // The full form also holds for "ánimo", "Œil" and "æsir", so not every accented vowel or
  // ligature elides. The byte rows guard the decoding: 0xC9 is É in Latin-1 but only a lead byte
  // in UTF-8, and C1 A1 would decode to 0x40 + 0x21 = 0x61, the letter a, if overlong forms were
  // accepted. "\x80" is split from "abc" because a hex escape would otherwise swallow those
  // letters as digits.
  const std::pair<std::string, std::string_view> rows[] = {
      {"agathe", "d’"}, {"Agathe", "d’"}, {"Élodie", "d’"}, {"être", "d’"},
      {"ïle", "d’"},    {"Ôde", "d’"},    {"über", "d’"},   {"Yann", "d’"},
      {"hibou", "de "}, {"Hugo", "de "},  {"Œil", "de "},   {"æsir", "de "},
      {"ánimo", "de "}, {"7e", "de "},    {"!x", "de "},    {"😀 pad", "de "},
      {"", "de "},
      {"\xC9", "de "},          // a lone É byte, cut off a peer's name
      {"\xC9lo", "de "},        // the same lead byte before ASCII
      {"\xC1\xA1", "de "},      // an overlong "a"
      {"\x80" "abc", "de "},    // a stray continuation byte
  };
  for (const auto& [name, de] : rows) {
    // The expected text is rebuilt from the untouched name, so a change to any of its bytes, even
    // an invalid one, fails the row.
    EXPECT_EQ(ui_text(ui_key<311>(name)).view(), "Ajout " + std::string(de) + name + "…") << name;
  }
}

TEST(FrenchTexts, NumbersFollowTheDisplayBase) {
  LanguageScope french(4);
  struct Case {
    // Each row carries its own base, since the same key reads differently in each: key 101 shows
    // 256 as "100" in base 16.
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // Zero is not treated alike everywhere: as the count of key 80 it becomes the word "vide", while
  // key 578 writes it as a digit. Key 319 is answered in English, and its 10 and 12 stay decimal
  // although the base is 12.
  const Case cases[] = {
      // A count of 0 in base 12 is French "empty", and still takes the plural.
      {12, ui_key<80>(0), "vide pairs"},
      {12, ui_key<92>(0), "vide nouveaux messages"},
      {12, ui_key<80>(1), glyphs("0") + " pair"},
      {12, ui_key<174>(8), "fusion des " + glyphs("10") + " en un seul"},
      {16, ui_key<101>(), "la limite des pièces jointes est de 100 MB"},
      {12, ui_key<319>("x", 10, 12), "Signatures: fleet floor x — 10 of 12 devices declared the full basket"},
      {12, ui_key<578>(0, "t"), "… (" + glyphs("0") + " octets antérieurs sur l’hôte)\nt"},
  };
  for (const auto& c : cases) {
    // The keys were built before this scope existed, yet the texts follow it: a key stores the
    // number itself, and its digits are chosen only at lookup.
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

TEST(FrenchTexts, FixedTextsWithDozenalDigitsAndNoNumber) {
  LanguageScope french(4);
  // Holds a copy of the text from the first pass, because each UiText ends with its own pass.
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    // Borrowed means that the text was not formatted for this lookup; the allocation test relies
    // on the same property to expect no allocation for key 116.
    EXPECT_TRUE(text.is_borrowed());
    // Filled before the comparison below, so base 10 is compared with itself and the passes for 12
    // and 16 do the real checking.
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  EXPECT_TRUE(first.starts_with("Chaque échelle compte"));
  // Looked up after the loop, when the former base is back: the dozenal symbols belong to the text
  // and do not depend on the display base.
  EXPECT_TRUE(ui_text(ui_key<620>()).view().ends_with("de " + glyphs("0") + " à " + glyphs("E") + "."));
}

}  // namespace
}  // namespace qorvat::text
