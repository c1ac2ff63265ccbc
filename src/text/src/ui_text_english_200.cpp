// English interface texts, keys 200 to 299.

#include "ui_text_english_parts.hpp"

namespace qorvat::text::english {

// Turns a text key with an id from 200 to 299 into its English wording. One switch on the id
// either returns a fixed literal or builds the text from arguments carried in the key, read by
// position and type: text, u64, flag or enumeration. Those positions are a contract with whoever
// builds the key, since a changed index puts a different value into the sentence. Nothing is kept
// between calls, and an id without a label gives an empty text. Some sentences quote labels held
// under other ids, so renaming a label means following it through them.
UiText keys_200(const UiTextKey& k) {
  switch (k.id()) {
    case 200: return cat({"Approval words: ", k.text(0)});
    // "The words above" are those of key 200, so this text makes sense only when shown beneath
    // that one.
    case 201:
      return "Waiting for approval from another of your devices (Settings → Fleet). It will "
             "ask for the words above.";
    case 202: return "wants to leave — going to a NEW OWNER (approving also frees the hardware)";
    case 203: return "wants to leave — you're keeping the hardware (brand stays yours)";
    case 204: return "Type the words shown on the departing device:";
    case 205: return "Those words don't match the departing device's screen.";
    case 206:
      return cat({
          k.text(0),
          " is unbound and the hardware is released — ready for its new owner."
      });
    // The unbinding has succeeded here just as in key 206; only publishing the release failed, so
    // the text sends the user to a Release button. That name matches the labels of keys 350 and
    // 368 and has to change with them.
    case 207:
      return cat({
          k.text(0),
          " is unbound, but the release didn't publish — use Release on its retired row to "
          "retry."
      });
    case 208:
      return "This hardware is still branded to its previous owner. They can free it from "
             "their Fleet page (Release), or by signing it out as “new owner”.";
    case 209: return "copied";
    case 210: return "resend";
    case 211: return "fetch";
    case 212: return "save";
    case 213: return "export";
    case 214: return "exporting the wave…";
    case 215: return "discard";
    case 216: return "loft";
    // The braces give the two views a scope of their own. Without them the later case labels would
    // jump past initialised variables, which C++ rejects.
    case 217: {
      std::string_view first = k.text(0), last = k.text(3);
      // The outer parts are optional and bring their separator only when they are not empty, while
      // the dot between text(1) and text(2) is unconditional. Arguments "a", "b", "c", "" give "a
      // · b · c", and "", "b", "c", "d" give "b · c · d". Both middle parts therefore need
      // content, or a bare dot is left standing.
      return cat({first, first.empty() ? "" : " · ", k.text(1), " · ", k.text(2),
                  last.empty() ? "" : " · ", last});
    }
    case 218:
      // The labels carry no ids of their own; their place in the list is the only link to the
      // enumeration value. Inserting or reordering one relabels the values after it.
      return row(k.enumeration(0), {
          "file",
          "picture",
          "raw picture",
          "video",
          "audio",
          "text",
          "code",
          "archive",
          "program",
          "document",
      });
    case 219: return "▶︎ play";
    case 220: return "delete";
    case 221: return "deleting…";
    case 222: return "stop";
    case 223: return "your own notes-to-self conversation";
    case 224: return "name: not shared yet";
    case 225: return cat({"name: “", k.text(0), "” (their published name)"});
    case 226: return "avatar: not shared yet";
    case 227: return "avatar: shared with you";
    case 228: return "no ceremony, no chain — rows ride your fleet key";
    case 229: return "⚠ this name was re-claimed by someone else — rendering a stranger";
    case 230: return "identity ended by its owner";
    case 231: return "identity not yet folded (first contact still settling)";
    case 232: return "What they share with you";
    case 233: return "history: complete on this device";
    case 234: return "history: still syncing";
    case 235: return "history: idle (no sweep this session)";
    case 236: return "no chain — delivered by definition";
    case 237: return "chain woven — secured end-to-end";
    case 238: return "always reachable (this is you)";
    case 239:
      // The total goes to both format_count and plural, so number and noun agree. It is taken from
      // the key rather than added up here, so the caller must make it match the two parts: 12, 7
      // and 5 read "12 messages · 7 sent · 5 received".
      return cat({
          format_count(k.u64(0)),
          " ",
          plural(k.u64(0), "message", "messages"),
          " · ",
          format_count(k.u64(1)),
          " sent · ",
          format_count(k.u64(2)),
          " received"
      });
    case 240: return "these rows should match on every one of your devices";
    case 241:
      return "removes your notes from every device; add your own handle again any time to "
             "start a new one";
    case 242: return "waiting for them to add you";
    case 243: return "a fleet device leaves by its own request — see Settings → Fleet";
    // A set flag means the first tap has already landed, and the label then asks for the second.
    // This function only picks the wording; remembering the first tap is up to the caller. Keys
    // 270, 289 and 290 work the same way.
    case 244: return k.flag(0) ? UiText("Tap again — boot them") : UiText("Boot");
    case 245: return "Bind into a molecule";
    case 246: return "Friends";
    case 247: return "Atoms";
    case 248: return "Molecules";
    case 249: return "atom";
    case 250: return "Create a molecule!";
    case 251: return "Pick who to bind. The moment they bind, this atom is a molecule.";
    case 252: return "New atom";
    case 253: return "Atom title";
    case 254: return "Found it";
    case 255: return "Newcomers see everything";
    case 256: return "Newcomers see from when they bind";
    case 257: return "binding…";
    case 258: return "catching up…";
    case 259: return "you left";
    case 260: return "Pending…";
    case 261: return "Molecule messages arrive in the next build";
    case 262:
      return row(k.enumeration(0), {
          "About",
          "Bind",
          "Manage",
      });
    case 263: return "Members";
    case 264: return "bound";
    case 265: return "left";
    case 266: return "Pending…";
    case 267: return "you";
    case 268: return cat({"era ", k.text(0)});
    // Here the flag is the current state, not a pending confirmation: the label names what a tap
    // will do, so a muted conversation shows "Unmute".
    case 269: return k.flag(0) ? UiText("Unmute") : UiText("Mute");
    case 270: return k.flag(0) ? UiText("Tap again — leave") : UiText("Leave");
    case 271:
      return "Leaving posts your signed leave; the others mint a new key you will not hold. "
             "Your copy of the history stays readable here.";
    case 272:
      return "Whoever you pick is offered a bond over your conversation with them; they bind "
             "by tapping Bind.";
    case 273: return "Everyone you know is already bound here.";
    case 274: return "You left this molecule.";
    case 275: return "Atoms and molecules";
    case 276:
      // One literal assembled from adjacent pieces, which the compiler joins with nothing in
      // between. Each piece must therefore end in its own space or line break, or two words run
      // together. The six "\n" split it into seven paragraphs. The last one depends on the choice
      // worded in keys 255 and 256.
      return "You can only ever create an atom: a conversation with you alone in it, named or "
             "not. Your notes are one. Most of yours may stay that way.\n"
             "Binding a second person in makes it a molecule. It is the same thing under a "
             "different count, the way hydrogen becomes H₂. Nobody owns it: whoever founded it "
             "is just its first atom.\n"
             "You bind in thru someone already there. A member offers you a bond over the "
             "conversation you already have with them, and you bind by tapping Bind. Nobody "
             "can bind you into anything.\n"
             "Anyone bound in can bring in anyone they know. Nobody can remove anyone but "
             "themselves. If someone is unwelcome, the others found a new atom and bind into "
             "that instead.\n"
             "The title is a label everyone shares and anyone can change. The real identity is "
             "a random number minted at founding, so a title can never be squatted, sold, or "
             "stolen.\n"
             "Every message is encrypted once and sent to every member. Leaving posts your "
             "signed departure; the others mint a new key you will not hold, and your copy of "
             "the history stays readable to you. A molecule exists as long as anyone stands in "
             "it.\n"
             "History before you bound in is not shared unless the atom was founded that way.";
    case 277: return "Atoms you found";
    case 278: return "What newcomers can see, fixed when an atom is founded.";
    case 279: return "Your atoms and molecules";
    case 280: return "No atoms yet. Tap New atom on the contacts screen.";
    // Quotes the label of key 252 word for word, so the two change together.
    case 281: return cat({k.text(0), " offers you a bond into ", k.text(1), " · ", k.text(2)});
    // Unlike key 217, the last separator is unconditional, so text(2) has to be filled for the
    // line not to end in a dot.
    case 282: return cat({"bound into ", k.text(0)});
    case 283: return "bond offer expired";
    case 284: return "Bind";
    case 285: return cat({"you offered ", k.text(0), " a bond into ", k.text(1), " · waiting"});
    // Same arguments in the same order as key 286; only the closing word tells an open offer from
    // an accepted one.
    case 286: return cat({"you offered ", k.text(0), " a bond into ", k.text(1), " · bound"});
    case 287: return "removes them from every device of YOUR fleet";
    case 288: return "they are not told — their records stay theirs (ostracism, not erasure)";
    case 289: return k.flag(0) ? UiText("Tap again — clear waves") : UiText("Clear waves");
    case 290: return k.flag(0) ? UiText("Tap again — clear everything") : UiText("Clear history");
    case 291:
      return "hides it on every device of yours and discards the recordings — their copy stays "
             "theirs";
    case 292: return "Add a device";
    case 293: return "Confirm only once the new device shows it's in";
    case 294: return "or tap the nearby device asking to join:";
    case 295: return "Yes, it's green — finish";
    case 296: return "tap the orb to cancel";
    case 297: return cat({k.text(0), "   · nearby"});
    case 298: return "Type the words shown on the new device";
    case 299: return cat({"'", k.text(0), "' isn't one of the words"});
  }
  // Each case returns, so only an id with no label gets here. Without this line such an id would
  // run off the end of a function that must return a value, which is undefined behaviour.
  return "";
}

}  // namespace qorvat::text::english
