// English interface texts, keys 400 to 499.

#include "ui_text_english_parts.hpp"

namespace qorvat::text::english {

// Maps a key whose id lies from 400 to 499 to its English text: sound and update settings, the
// device log, the store, wave measurements and the feedback page. The switch on k.id() returns a
// fixed literal, or reads the key's arguments by slot number and joins them to the wording through
// cat. Slots are numbered across types, so slot 1 is a u64 in key 437 but a text in key 439, and a
// caller has to fill them in the order the case reads them. No state is kept between calls.
UiText keys_400(const UiTextKey& k) {
  switch (k.id()) {
    case 400: return "Chime on new message";
    case 401: return "Vibrate on new message";
    case 402: return "Ring on incoming wave";
    case 403: return "Hold every wave recording on this device";
    // Adjacent literals are joined by the compiler with nothing in between, so the blank before
    // the closing quote is what keeps "speaker" and "always" apart. The longer texts below are
    // split the same way.
    case 404:
      return "Use this device's own voice processing on a headset or earpiece too (the speaker "
             "always does; applies from the next wave)";
    case 405: return "Show edit history";
    case 406: return "Vibrate on incoming wave";
    case 407: return "Show my presence to contacts";
    case 408: return "Per-contact override lives in each conversation.";
    case 409: return "Updates";
    case 410: return cat({"What's new in ", k.text(0)});
    case 411: return "Coming in the next release";
    case 412: return "If you want to beta test features, this one's for you!";
    case 413: return cat({"Qorvat ", k.text(0)});
    case 414: return "Install updates automatically";
    case 415: return cat({"Checking ", k.text(0), "…"});
    case 416: return cat({k.text(0), " unavailable"});
    case 417: return cat({"No ", k.text(0), " build for this device"});
    // Keys 418, 419 and 424 put the blank between their two texts themselves, so neither argument
    // should bring one along.
    case 418: return cat({"Already on ", k.text(0), " ", k.text(1)});
    case 419: return cat({"Get ", k.text(0), " ", k.text(1)});
    case 420: return "Updating…";
    case 421: return "Downloading";
    case 422: return cat({"Downloading ", k.text(0), "…"});
    case 423: return cat({"Qorvat ", k.text(0), " available — Settings → Updates"});
    case 424: return cat({"Installing ", k.text(0), " ", k.text(1), "…"});
    case 425: return "Updated √ restarting…";
    case 426: return "Downloaded √ confirm the install prompt";
    // The wording promises that nothing changed, so this key suits only a failure that left the
    // installed build as it was. The reason goes last and ends the line.
    case 427: return cat({"Update failed (nothing changed): ", k.text(0)});
    // The 24 is written in place here and again in key 441, not passed in by the caller, so a new
    // lifetime for the log has to be entered in both.
    case 428:
      return cat({
          "Hard logs — this device, ",
          format_u32_in_base(24),
          "h (write every line to disk)"
      });
    case 429: return "Log cleared";
    case 430: return cat({"Log: ", k.text(0)});
    case 431: return "Log is empty";
    case 432: return "Log sent √";
    case 433: return cat({"Send failed: ", k.text(0)});
    case 434: return "No log to send yet";
    case 435: return cat({"Sending log (", k.text(0), ")…"});
    case 436: return "Can't send: not signed in";
    // The u64 in slot 1 is read twice, once for the figure and once for the noun, so the two
    // agree: 1 picks "line", while 0 and 7 pick "lines". The formatted pieces may be temporaries;
    // they last until the full return expression ends, which is after cat has run.
    case 437:
      return cat({
          "Record QXD · ",
          k.text(0),
          " · ",
          format_count(k.u64(1)),
          " ",
          plural(k.u64(1), "line", "lines"),
          " · tap Back for the list"
      });
    case 438: return "Decoding log…";
    // The slots are the reverse of key 437: the count comes first as a u64 and the text second.
    // Reusing that key's argument order here would ask for the wrong type in both slots.
    case 439:
      return cat({
          format_count(k.u64(0)),
          " ",
          plural(k.u64(0), "record", "records"),
          " · ",
          k.text(1),
          " · newest at the bottom · tap a row for its QXD"
      });
    // Starts with its own separator, so it can directly follow another text, such as the line of
    // key 439, with no joining by the caller.
    case 440: return " · oldest trimmed";
    // The percentage in slot 2 arrives ready made and is not worked out from the two texts. With
    // "3 MB", "12 MB" and 25 the caller has already done the division, and a mismatch would show
    // as it is.
    case 441:
      return cat({
          "On-device log · ",
          k.text(0),
          " of ",
          k.text(1),
          " (",
          format_u32_in_base(k.u32(2)),
          "%) · self-expires ",
          format_u32_in_base(24),
          "–",
          format_u32_in_base(48),
          "h"
      });
    case 442:
      return "This device’s sealed store — every message, wave, key and setting lives here, "
             "encrypted, and nowhere else on this device. Numbers are the storage engine’s "
             "own.";
    case 443: return cat({"capacity · ", k.text(0)});
    case 444: return cat({"written over its whole life · ", k.text(0)});
    case 445:
      return cat({
          "occupied · ",
          k.text(0),
          " — ",
          k.text(1),
          " live, ",
          k.text(2),
          " reclaimable"
      });
    case 446: return cat({"live entries · ", k.text(0)});
    case 447: return cat({"commits survived · ", k.text(0)});
    case 448: return "health · sound — every block verified at open";
    // Keys 448, 449 and 450 are three answers to one question, so a health line should use one of
    // them: sound, healed at open, or a persist that failed and is being retried.
    case 449:
      // The count comes as text, and plural needs an integer, hence the "(s)" that fits one value
      // as well as several.
      return cat({
          "health · healed ",
          k.text(0),
          " lost value(s) at open — the mirror carried them"
      });
    case 450:
      return "health · DEGRADED — a persist failed; the vault is retrying and nothing is lost "
             "yet";
    case 451: return "Refresh";
    case 452: return "reading the vault…";
    case 453: return "What holds the space";
    case 454: return "everything";
    case 455: return "waves";
    case 456: return "pictures";
    case 457: return "songs";
    case 458: return "files";
    case 459: return "★ kept";
    // The separators and the parentheses are added here, so slot 2 comes bare: "songs", "40" and
    // "12 MB" give "songs · 40 (12 MB)".
    case 460: return cat({k.text(0), " · ", k.text(1), " (", k.text(2), ")"});
    case 461: return "nothing in this bin yet";
    case 462:
      return "How this device hears and speaks on a wave, what the last wave measured, and the "
             "wave preferences.";
    case 463: return "This device's hearing";
    case 464:
      return cat({
          "earpiece trim ",
          k.text(0),
          " stops · route ",
          k.text(1),
          " · rocker ",
          k.text(2)
      });
    // A stop is a factor of two, so the count shown by key 464 is not a linear scale: 2 stops play
    // four times as loud, and 1 stop down plays half as loud.
    case 465:
      return "Earpieces differ by more than the rocker can span, and no phone reports how loud "
             "its earpiece is. The trim is a pot under the rocker: one stop doubles or halves "
             "what this device plays. It never touches what you send.";
    case 466: return "quieter";
    case 467: return "quiet min";
    case 468: return "loud max";
    case 469: return "louder";
    case 470: return "This device's voice";
    case 471:
      return "What the app has learned about each microphone: how loud your speech lands on it "
             "and how quiet its quiet is. A wave measures these every time; a stale profile is "
             "replaced when a wave proves it badly wrong, or forget it here and the next wave "
             "starts fresh.";
    case 472:
      return cat({
          k.text(0),
          ": voice ",
          k.text(1),
          " · quiet ",
          k.text(2),
          " · ",
          k.text(3),
          " waves of evidence"
      });
    case 473:
      return "no microphone measured yet — the first wave measures it, or say a sentence now";
    case 474: return "forget";
    case 475: return "measure now";
    case 476: return "listening — say a sentence…";
    // Voice comes before quiet, as in key 472. Key 478 is the counterpart for a measurement that
    // caught the quiet but no voice, so it takes no arguments.
    case 477: return cat({"heard you at ", k.text(0), " over a quiet of ", k.text(1), " — stored"});
    case 478: return "heard only the room — the quiet is stored, the voice waits for a sentence";
    case 479: return "The last wave";
    case 480: return "no wave yet this session";
    // The unit is named once, at the end, for all three round trip figures, so slots 2 to 4 hold
    // bare millisecond numbers in rising order, such as 18, 25 and 90.
    case 481:
      return cat({
          k.text(0),
          " · ",
          k.text(1),
          " · round trip ",
          k.text(2),
          " floor, ",
          k.text(3),
          " typical, ",
          k.text(4),
          " worst (ms)"
      });
    case 482: return "same network";
    case 483: return "across the internet";
    case 484:
      return cat({
          k.text(0),
          " of ",
          k.text(1),
          " windows lost, ",
          k.text(2),
          " recovered by fills"
      });
    // All four slots are texts, so swapping climbs and drops would still compile and quietly turn
    // the meaning round. Slot 3 alone speaks of the far side.
    case 485:
      return cat({
          "ended at ",
          k.text(0),
          " · ",
          k.text(1),
          " climbs, ",
          k.text(2),
          " drops · far side's worst second: ",
          k.text(3),
          " lost"
      });
    // The multiplication signs belong to the wording, so both gains come without one: "1.5" gives
    // "1.5×". Key 487 does the same for its old and new gain.
    case 486:
      return cat({
          "send gain ",
          k.text(0),
          "× at the start, ",
          k.text(1),
          "× at the end · your voice measured ",
          k.text(2)
      });
    case 487: return cat({"re-aimed on ", k.text(0), ": ", k.text(1), "× → ", k.text(2), "×"});
    case 488: return cat({k.text(0), " buffer gaps, ", k.text(1), " frames shed"});
    case 489: return "Preferences";
    case 490: return "Log";
    case 491: return "Back";
    case 492: return "Clear";
    case 493: return "Snapshot";
    case 494: return "Submit";
    case 495: return "View";
    case 496:
      return "Something Qorvat should do, or something it does wrong? Say it here. It goes to "
             "the developer with no name, no handle and no device on it, only its own id. Your "
             "sent items stay listed below with what became of each.";
    case 497: return "Send as an idea";
    case 498: return "Send as a fix";
    case 499: return "Yours";
  }
  // Each case above returns, so only an id with no case of its own gets here. There is no default
  // label, and an unknown id takes this fallback instead of raising an error.
  return "";
}

}  // namespace qorvat::text::english
