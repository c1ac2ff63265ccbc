#pragma once
// Loading the settings store on its first need and pushing its values into the
// running program.

#include <cstdint>

namespace qorvat::ui {

class QorvatApp;

// Loads the store when it is absent and the vault and the device keys are there,
// then applies it. True when a store is loaded afterwards.
bool ensure_settings_loaded(QorvatApp& app);

// Pushes the store's values (the store must be loaded): the display base, the
// interface language (seeded once from the locale when the store names none),
// the hard-log deadline, the call preferences, the earpiece trim and, once per
// run, this device's last zoom and window geometry.
void apply_settings(QorvatApp& app);

// Writes "display.lang" for `language` fleet-wide (a pin of this device is
// lifted) and persists the store when it changed.
void set_display_lang(QorvatApp& app, std::uint8_t language);

// Writes the store to the vault; a failure is logged.
void persist_settings(QorvatApp& app);

}  // namespace qorvat::ui
