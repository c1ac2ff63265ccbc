// The translated tables. No language has its own texts yet, so each one
// answers every key with the English text; a language's table replaces its
// function here when its translations arrive.

#include "qorvat/text/ui_text_languages.hpp"

namespace qorvat::text {

UiText ui_text_spanish(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_maori(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_portuguese(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_french(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_indonesian(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_german(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_swahili(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_vietnamese(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_turkish(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_russian(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_hindi(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_ukrainian(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_italian(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_polish(const UiTextKey& key) { return ui_text_english(key); }
UiText ui_text_filipino(const UiTextKey& key) { return ui_text_english(key); }

}  // namespace qorvat::text
