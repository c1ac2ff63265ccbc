#pragma once
// The per-language text tables selected by the language bytes 1 to 15. Each
// gives the text of a key in its language and hands the keys it does not
// translate to ui_text_english with the same parameters. None keeps state.

#include <cstdint>

#include "qorvat/text/ui_text.hpp"

namespace qorvat::text {

UiText ui_text_spanish(const UiTextKey& key);
UiText ui_text_maori(const UiTextKey& key);
UiText ui_text_portuguese(const UiTextKey& key);
UiText ui_text_french(const UiTextKey& key);
UiText ui_text_indonesian(const UiTextKey& key);
UiText ui_text_german(const UiTextKey& key);
UiText ui_text_swahili(const UiTextKey& key);
UiText ui_text_vietnamese(const UiTextKey& key);
UiText ui_text_turkish(const UiTextKey& key);
UiText ui_text_russian(const UiTextKey& key);
UiText ui_text_hindi(const UiTextKey& key);
UiText ui_text_ukrainian(const UiTextKey& key);
UiText ui_text_italian(const UiTextKey& key);
UiText ui_text_polish(const UiTextKey& key);
UiText ui_text_filipino(const UiTextKey& key);

// How many times ui_text_english has run on the calling thread, so tests can
// tell a table's own answer from a hand-off to English.
std::uint64_t ui_text_english_calls();

}  // namespace qorvat::text
