// English interface texts, keys 0 to 99.

#include "ui_text_english_parts.hpp"

namespace qorvat::text::english {

// Answers keys 0 to 99, the block that ui_text_english sends here when the key number divides by
// 100 to zero. Each case returns at once, so none runs into the next. Arguments are read by slot
// number and by type, and a case has to ask for the type that the key's builder stored in that
// slot.
UiText keys_000(const UiTextKey& k) {
  switch (k.id()) {
    case 0: return "Answer";
    case 1: return "Decline";
    case 2: return "Reject";
    case 3: return "☎ wave rejected";
    case 4: return "replicate";
    case 5: return "asking every device to hold this recording";
    case 6: return "Delete";
    case 7: return "Keep";
    case 8: return "▶︎ Play";
    case 9: return "End wave";
    case 10: return "Terminate";
    case 11: return "Attest";
    case 12: return "Cancel";
    case 13: return "Arm";
    case 14: return "Disarm";
    case 15: return "Add";
    case 16: return "Update";
    case 17: return settings_page_label(k.enumeration(0));
    case 18:
      // The enumeration value in slot 0 is a position in this list: 0 reads About, 2 reads Manage.
      // The order of the strings is therefore part of the contract with the code that builds the
      // key.
      return row(k.enumeration(0), {
          "About",
          "Between you",
          "Manage",
      });
    case 19: return "🔊 On";
    case 20: return "🔊 Speaker";
    case 21: return "Speaker";
    case 22: return "Earpiece";
    case 23: return "Earpiece (slower)";
    case 24: return "+ Handle";
    case 25: return "Add handle";
    case 26: return "‹ Contact";
    case 27: return "☎ Wave";
    case 28: return "📹 Beam";
    case 29: return "Wave back";
    case 30: return "Beam back";
    case 31: return "📹 Beam";
    case 32: return "☎ incoming wave";
    case 33: return "☎ incoming wave — ⚠ no direct path";
    case 34: return "☎ no direct path";
    case 35: return "no direct path";
    // The warning sign and phone symbol have no direction of their own, so in this line the name
    // is the first text with one. Names in other scripts are handled after the table returns, in
    // ui_text.
    case 36: return cat({"☎ ", k.text(0), " — ⚠ no direct path"});
    case 37: return "⚠ reconnecting…";
    case 38: return cat({"⚠ can’t answer yet — reconnecting with ", k.text(0)});
    case 39: return "☎ wave — dropped";
    case 40: return cat({"☎ wave — dropped — ", k.text(0)});
    case 41: return cat({"☎ wave in progress on ", k.text(0)});
    case 42: return "☎ wave in progress on another device";
    case 43: return "■ Stop";
    case 44: return cat({"☎ wave — ", k.text(0)});
    case 45: return cat({"☎ waving ", k.text(0), "…"});
    case 46: return "☎ wave";
    case 47: return "☎ missed wave";
    case 48: return "☎ wave declined";
    case 49: return "☎ busy";
    case 50: return "Yes — forever";
    case 51: return "someone already answers to this name — pick another";
    case 52: return cat({"handle already attested by another device (pubkey ", k.text(0), ")"});
    // Keys 52 to 54 and 74 concern the same situation of a claimed identity, and 53, 54 and 74
    // read alike in English. They stay separate numbers, so a table in another language can word
    // them apart; a change here usually wants all three edited together.
    case 53: return "this device already carries an identity";
    case 54: return "this device already carries an identity";
    case 55: return "handle";
    case 56: return "handle (join a fleet)";
    case 57: return cat({"this device: ", k.text(0)});
    case 58: return "copy words";
    case 59: return "copied — paste them on your other device";
    case 60:
      // The line breaks belong to the text and divide it into three lines, the last of which ends
      // in a colon because the words to type are shown after it.
      return "On your other device: Settings → Fleet → Add\n"
             "Nearby? Just tap this device's name.\n"
             "Far away? Type these words there:";
    case 61: return "You'll confirm the add on that device.";
    case 62: return "Wrong device? Start fresh (wipe this device)";
    case 63: return "Start fresh — tap again to wipe this device";
    case 64: return "Selected!";
    case 65: return "Confirm on your other device to finish.";
    case 66: return "off-grid: listening nearby...";
    case 67: return cat({"added ", k.text(0)});
    // The name opens the line. When it is in Hebrew, say, opens_right_to_left meets a
    // right-to-left letter first and a Latin one afterwards, so ui_text puts a left-to-right mark
    // in front and the sentence keeps its order.
    case 68: return cat({k.text(0), " already added"});
    case 69: return "not found";
    case 70: return cat({"error: ", k.text(0)});
    case 71: return "Already in your contacts";
    case 72: return "Attesting…";
    case 73:
      return "your fleet has REVOKED this device — it can no longer act as you. Reinstate it "
             "from another of your devices to use it again.";
    case 74: return "this device already carries an identity";
    case 75:
      return "This mints a permanent identity.\n"
             "No password. No reset. No recovery.\n"
             "The first human to attest owns it.\n"
             "Devices can be replaced. The identity can't.\n"
             "Press again if you mean it.";
    case 76: return "Someone already answers to this name.";
    case 77: return "Not me — pick another";
    case 78: return "That's me — add this device";
    case 79: return "Reinstated from another device? Tap to retry";
    // The same count is read twice, once for the digits and once for the choice between peer and
    // peers, so number and noun cannot disagree. The argument has to be the raw count and not a
    // formatted text.
    case 80: return cat({format_count(k.u64(0)), " ", plural(k.u64(0), "peer", "peers")});
    case 81: return "‹ Network";
    case 82: return "drag/drop to update avatar";
    case 83: return "search | add";
    case 84: return "storage degraded";
    case 85: return "storage recovered";
    case 86: return "storage lost data";
    case 87: return "auto-attest on reboot";
    // The text in slot 0 holds only the size of the offset; the direction comes from the flag. An
    // offset text of 5s with the flag unset reads "clock off — 5s behind", so a sign inside the
    // text would state the direction twice.
    case 88: return cat({"clock off — ", k.text(0), k.flag(1) ? " ahead" : " behind"});
    // The unit letter follows the digits without a space, here and in the next two cases. The
    // number goes through the base formatter, so its digits follow that function and are not
    // necessarily decimal.
    case 89: return cat({format_u32_in_base(k.u32(0)), "h"});
    case 90: return cat({format_u32_in_base(k.u32(0)), "m"});
    case 91: return cat({format_u32_in_base(k.u32(0)), "s"});
    case 92:
      // The space before the noun sits inside both plural forms, whereas key 80 passes it as a
      // piece of its own. Dropping it from one form would glue the digits to the word for that
      // count only.
      return cat({format_count(k.u64(0)), plural(k.u64(0), " new message", " new messages")});
    case 93: return cat({format_count(k.u64(0)), " of your messages delivered"});
    case 94:
      return cat({"chatting across ", format_count(k.u64(0)), plural(k.u64(0), " day", " days")});
    case 95:
      // Only the count and its noun vary. The possessive at the end is fixed text, so the noun has
      // to agree with the count alone: one device, two devices.
      return cat({
          "identity pinned since first fold · ",
          format_count(k.u64(0)),
          " ",
          plural(k.u64(0), "device", "devices"),
          " in their fleet"
      });
    case 96:
      return cat({"always “", k.text(0), "” — derived from their identity, can’t be changed"});
    case 97: return cat({"editing » ", k.text(0)});
    case 98: return cat({"react » ", k.text(0)});
    // The braces confine the string to this case. Without them, a case added below would jump past
    // its initialization, which C++ rejects.
    case 99: {
      std::string fleet;
      // The fleet name is optional. When slot 1 holds none, the string stays empty and the
      // sentence ends at "your device"; with the name Ana it goes on with " into Ana's fleet". The
      // leading space is part of the addition, so the short form has no trailing blank. The view
      // is turned into a string first so that it can be joined with the literals.
      if (auto name = k.optional_text(1)) fleet = " into " + std::string(*name) + "'s fleet";
      return cat({"⚠ ", format_count(k.u64(0)),
                  plural(k.u64(0), " attempt", " attempts"), " to enrol your device", fleet});
    }
  }
  // Every number from 0 to 99 has a case above, so this is reached only by a direct call with a
  // key from another block. Such a key gives an empty text and no error.
  return "";
}

}  // namespace qorvat::text::english
