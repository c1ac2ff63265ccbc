// The translated tables. A language with texts of its own answers through
// the shared frame (translations/frame.hpp); the others still answer every
// key with the English text until their table arrives.

#include "qorvat/text/ui_text_languages.hpp"

#include "translations/tables.hpp"

namespace qorvat::text {

// Binds each translated language to its own table: every function passes its kTable and the key to
// translations::answer, so the lookup rules are shared and only the data differs. The functions
// keep no state and do not read the chosen interface language; calling one of them is itself the
// choice.
UiText ui_text_spanish(const UiTextKey& key) { return translations::answer(translations::spanish::kTable, key); }
UiText ui_text_maori(const UiTextKey& key) { return translations::answer(translations::maori::kTable, key); }
UiText ui_text_portuguese(const UiTextKey& key) { return translations::answer(translations::portuguese::kTable, key); }
UiText ui_text_french(const UiTextKey& key) { return translations::answer(translations::french::kTable, key); }
UiText ui_text_indonesian(const UiTextKey& key) {
  return translations::answer(translations::indonesian::kTable, key);
}
UiText ui_text_german(const UiTextKey& key) { return translations::answer(translations::german::kTable, key); }
UiText ui_text_swahili(const UiTextKey& key) { return translations::answer(translations::swahili::kTable, key); }
UiText ui_text_vietnamese(const UiTextKey& key) { return translations::answer(translations::vietnamese::kTable, key); }
UiText ui_text_turkish(const UiTextKey& key) { return translations::answer(translations::turkish::kTable, key); }
UiText ui_text_russian(const UiTextKey& key) { return translations::answer(translations::russian::kTable, key); }
// Hindi may show values in another order than the key carries them: key 441 takes a size and then
// a limit, and its text names the limit first.
UiText ui_text_hindi(const UiTextKey& key) { return translations::answer(translations::hindi::kTable, key); }
UiText ui_text_ukrainian(const UiTextKey& key) {
  return translations::answer(translations::ukrainian::kTable, key);
}
UiText ui_text_italian(const UiTextKey& key) { return translations::answer(translations::italian::kTable, key); }
UiText ui_text_polish(const UiTextKey& key) { return translations::answer(translations::polish::kTable, key); }
// The tests select this table as language 15, Spanish as 1, French as 4, German as 6 and Hindi as
// 11, which matches the order of the functions here.
UiText ui_text_filipino(const UiTextKey& key) { return translations::answer(translations::filipino::kTable, key); }

}  // namespace qorvat::text
