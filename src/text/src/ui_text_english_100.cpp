// English interface texts, keys 100 to 199.

#include "qxd/orven_time.hpp"
#include "ui_text_english_parts.hpp"

namespace qorvat::text::english {

// Answers keys 100 to 199. Most cases return fixed prose; the others pick a label by position with
// row, pick one by magnitude with landmark, or join pieces with cat. The prose quotes figures that
// depend on the same units as the landmark tables, so a change of unit or rounding has to be
// carried through both.
UiText keys_100(const UiTextKey& k) {
  switch (k.id()) {
    case 100:
      return "message NOT saved — storage refused the write; it stays dim until a resend lands "
             "it";
    // The limit comes from the shared constant and is formatted on each call, so the message
    // follows a changed limit and appears in the same digits as other numbers.
    case 101: return cat({"attachment limit is ", format_u32_in_base(kAttachmentLimitMb), " MB"});
    // Keys 102 to 105 differ only in the unit letter, and the number is printed as it was passed.
    // Choosing the unit and dividing down to it is therefore the caller's work: 7200 seconds
    // passed to key 103 would read as 7200 hours.
    case 102: return cat({format_u32_in_base(k.u32(0)), "d ago"});
    case 103: return cat({format_u32_in_base(k.u32(0)), "h ago"});
    case 104: return cat({format_u32_in_base(k.u32(0)), "m ago"});
    case 105: return cat({format_u32_in_base(k.u32(0)), "s ago"});
    // Takes an age that is already text, unit included if it has one, and only adds the last word.
    case 106: return cat({k.text(0), " ago"});
    case 107: return "⏳ time ago";
    case 108:
      // The regimes follow from the twelves digit of the doubling count. With about 1.42 billion
      // oscillations a second, Zilor covers 24 to 35 and ends just under 2^36 ticks, about 48
      // seconds. Ter covers 36 to 47 and ends at 2^48, about 2.3 days. Tera covers 48 to 59 and
      // ends near 26 years.
      return "Ages count doublings of one oscillation of the hydrogen line, the clock’s own "
             "tick. Every row is twice as long ago as the one above, and all of time fits in "
             "two digits. A second is a landmark on this ladder, not its unit; the high digit "
             "tells you the regime — Zilor is under a minute, Ter is up to a couple of days, "
             "Tera is days to decades.";
    case 109:
      // Each number is a whole count of doublings, rounded down. An hour is 3600 times 1.42
      // billion, about 5.1 trillion ticks, which lies between 2^42 and 2^43, so it stands at 42.
      // Entries are in ascending order, and the argument has to be the doubling count, not a
      // number of seconds.
      return landmark(k.u32(0), {
          {0, "one oscillation of the line"},
          {20, "a millisecond"},
          {24, "a frame of the screen"},
          {30, "a second"},
          {36, "a minute"},
          {42, "an hour"},
          {46, "a day"},
          {51, "a month"},
          {55, "a year"},
          {61, "a lifetime"},
          {89, "the age of the universe"},
      });
    case 110: return "💾 size";
    case 111:
      return "Sizes count doublings of a single bit, so a byte is Ter and every ten steps is a "
             "thousandfold. The same one number, no unit.";
    case 112:
      // The numbers are powers of two counted in bits, not bytes. A byte is 8 bits, so 3; a
      // kilobyte here is 1024 bytes or 8192 bits, so 13. From there ten more steps lead to the
      // megabyte at 23, the gigabyte at 33 and the terabyte at 43. Passing a count taken from
      // bytes would land three steps too low.
      return landmark(k.u32(0), {
          {0, "a bit"},
          {3, "a byte"},
          {7, "sixteen bytes"},
          {10, "a hundred bytes"},
          {13, "a kilobyte"},
          {16, "eight kilobytes"},
          {19, "sixty-four kilobytes"},
          {23, "a megabyte"},
          {26, "eight megabytes"},
          {29, "sixty-four megabytes"},
          {33, "a gigabyte"},
          {43, "a terabyte"},
      });
    case 113: return "📏 one number for how much";
    case 114:
      // The names are digits of the exponent: Zil is 0, so one unit; Ter is 3, so eight; Zila Zil
      // is twelve doublings, so 4096. Rounding down means that thirteen units still read Ter,
      // because 13 is less than 16. Zero has no logarithm, which is why keys 132 and 133 exist as
      // words for a zero age and a zero size.
      return "Anything measured — a size, an age, a rate, a length, a count of people — shows "
             "as one number: how many times its unit has doubled. One of the unit reads Zil, "
             "two Zila, four Zilor, eight Ter, a dozen doublings Zila Zil. No unit word, "
             "because the digits say which scale they are on, and the scale says what one is.\n"
             "Halving and doubling is the only step people feel, so a doubling count is the "
             "scale a person is already on. A whisper to a jet engine, a pixel to a poster, a "
             "second to the age of the universe: two digits each. A logarithm is only that — "
             "counting doublings instead of counting things.\n"
             "The reading is the floor, the way a person of five foot eleven does not say six "
             "foot. Zil means at least one of the unit and less than two; Ter means at least "
             "eight and less than sixteen. Nothing at all has no doubling count, so an age of "
             "nothing reads now and a size of nothing reads empty, as words.\n"
             "Two forms, and only two. How much is this scale. How much OF A WHOLE is a radix "
             "point and the digits after it: ·Lun is a half, and the raised dot is what tells "
             "you so. Numbers that name rather than measure — a version, an era, the day of a "
             "month — are neither, and stay plain digits.";
    case 115: return "⚓ what one is";
    case 116:
      // The tick rate is read from the clock's own constant instead of being typed into the prose,
      // so the sentence cannot drift from the clock. The two length examples can be checked
      // against a wavelength of about 21 centimetres: a person of 1.75 metres is a little over
      // eight of them, hence ↑Ter, and a coin of 2 centimetres lies between a sixteenth and an
      // eighth, hence ↓Tera.
      return cat({
          "Every scale counts doublings of one physical thing, and all of them come from a "
          "single atom: hydrogen-1, one proton and one electron, the most common thing in "
          "the universe. Its hyperfine line is qorvat’s clock.\n"
          "Time counts its oscillations, and a second is ",
          format_real_dozenal(static_cast<double>(qxd::OrvenTime::ticks_per_second), 1),
          " of them — a count, so it reads as a doubling count like everything else here. "
          "Length counts its wavelength, the distance light travels in one oscillation, "
          "about two hands. A link’s round trip is a time like any other. Size counts a "
          "bit, the one unit that is not the atom’s and needs no atom: information is its "
          "own thing.\n"
          "Every unit sits at the atom itself, no offset anywhere. Every signed scale wears "
          "its arrow: ↑ for doublings above the unit, ↓ for halvings below it, so on the "
          "length scale a person is ↑Ter and a coin ↓Tera. An age or a size has nothing "
          "below one, so it carries no arrow."
      });
    case 117: return "🏅 grades, not a score";
    case 118:
      return "A score is a single number that goes up, and whoever holds the most wins. This "
             "is not that, and it cannot quietly turn into that.\n"
             "What you hold is a set of grades. Each one is about a single claim, given by a "
             "single person who agreed to give it, and it stays attached to both of them. "
             "Nothing is spent, nothing transfers, and nobody owns your grades except the "
             "people who gave them.";
    case 119: return "what one grade is";
    case 120:
      // The examples are powers of two of the ratio between praise and dings: even is 2^0, two to
      // one 2^1, eight to one 2^3. Turning the ratio round only turns the arrow, which is why one
      // to two reads ↓Zila.
      return "A grade is a doubling count: how many times over the praise outweighs the dings, "
             "from the people who gave them. ↑Zil is even, or nothing yet. ↑Zila is two to "
             "one, ↑Zilor four to one, ↑Ter eight to one. The arrow is always there: ↓Zila is "
             "dings outweighing praise two to one. Volume cannot buy a doubling; only more "
             "people can.\n"
             "It is about one thing, and that is the point, not a limitation. The same "
             "engineer can be graded high on a protocol question and low on the soufflé, and "
             "the cook the other way round, and every one of those grades is correct. A grade "
             "that tried to cover a whole person would be true about nothing.";
    case 121: return "how a grade fills up";
    case 122:
      // The first figures fit a ratio with one added on both sides, (for + 1) / (against + 1). One
      // voucher gives 2/1, one doubling; three give 4, seven give 8; a gross gives 145, or 7
      // doublings and two twelfths. Four for and one against give 5/2, which is ↑Zila·Ter. The
      // figure beside it counts everyone plus one, here 6, or Zilor·Luna. Without dings both
      // figures are the same number, as the text says.
      return "A spotless grade is its own evidence: one person vouching reads ↑Zila, three "
             "↑Zilor, seven ↑Ter, a gross ↑Luna·Zilor. Every doubling of the people behind it "
             "adds one. The gap under perfect is that same number with the arrow turned down — "
             "the reciprocal — so perfect is off the top of the scale, the way light is on the "
             "speed scale, and nobody gets there. There is no finishing a grade, and the last "
             "doubling costs as many people as all the ones before it.\n"
             "A ding halves the odds, so the first one costs a doubling whoever you are. The "
             "second costs ·Luna, the third ·Ter, then ·Zilor, ·Zila, then nothing you can "
             "see: the same rule as adding sizes, run backwards. That is why a ding is a "
             "scratch on a grade with a crowd behind it, and half the standing of one with "
             "four people behind it.\n"
             "Beside every grade is what stands behind it: the doubling count of everyone who "
             "spoke, for or against. The two match only when the record is spotless, so "
             "↑Zila·Ter beside Zilor·Luna says one ding on four reviews without a word. The "
             "rows below are two restaurants, one with a crowd of twenty thousand behind it "
             "and one with four people.";
    case 123:
      // Thirteen captions, chosen by position from 0 for "nothing yet" to 12 for "one for, four
      // against". The numbers shown next to them come from elsewhere, so that side has to keep the
      // same order.
      return row(k.u32(0), {
          "nothing yet",
          "one person vouched",
          "three people",
          "seven people",
          "a gross of people, spotless",
          "the big restaurant, spotless",
          "the big restaurant, one ding",
          "the big restaurant, two dings",
          "the small restaurant, spotless",
          "the small restaurant, one ding",
          "the small restaurant, two dings",
          "four for, four against: even",
          "one for, four against",
      });
    case 124: return "why there is no total";
    case 125:
      return "The grades do not add up, because they are not measurements of the same thing. "
             "High marks for protocol work and low marks for cooking do not average into a "
             "person — the average would be a lie about both halves.\n"
             "So there is no total, no rank and no leaderboard. There is a set, and the set is "
             "the reputation. Anything that collapsed it into one number would be a score "
             "again, whatever it was called.";
    case 126: return "what stands behind it";
    case 127:
      return "What stands behind a grade is counted in doublings of distinct people, over how "
             "long.\n"
             "Distinct is the part volume cannot buy. One person is one piece of evidence "
             "however many messages they send, so breadth needs other people, and other people "
             "have to agree. Duration cannot be hurried at all. You can send a thousand "
             "messages in a day; you cannot have known two dozen people for five years in a "
             "day.";
    case 128: return "📐 length";
    case 129:
      return "Lengths count doublings of the hydrogen line's wavelength, which is how far "
             "light travels in one Orven oscillation. The arrow says which side of it: ↑ "
             "doublings above, ↓ halvings below.";
    case 130:
      // Read as a signed number, since anything shorter than the wavelength has a negative count:
      // a hand of about 10 centimetres is half a wavelength, so -1. One step can hold two things.
      // A kilometre is about 4700 wavelengths and a mile about 7600, and both lie between 4096 and
      // 8192, so they share 12.
      return landmark(k.i32(0), {
          {-11, "a hair"},
          {-6, "an ant"},
          {-4, "a coin"},
          {-1, "a hand"},
          {0, "the hydrogen line"},
          {2, "a bald eagle"},
          {3, "a person"},
          {7, "a blue whale"},
          {8, "a football pitch"},
          {12, "a kilometre, a mile"},
          {15, "Everest"},
          {24, "Earth's radius"},
          {30, "the Moon, a light-second"},
          {39, "the Sun"},
          {55, "a light-year"},
          {91, "the observable universe"},
      });
    case 131: return "Lengths are the millimetre count in hex, linear.";
    case 132: return "now";
    case 133: return "empty";
    case 134:
      // The digits are written as octal escapes, and digit d is character 16 + d: \032 is 26, the
      // digit ten, and \033 is 27, eleven. The names work by addition, stem plus ending, so Lunor
      // is 6 + 2 and Stela is 9 + 1.
      return "Twelve symbols, two more than arabic: \032 for ten and \033 for eleven. Each has "
             "a name, and the names carry their values. Four stems count by threes — Zil, Ter, "
             "Lun, Stel for nothing, three, six and nine — and three endings add nothing, one "
             "or two: plain, -a, -or. So Lunor is Lun plus two, eight; Stela is Stel plus one, "
             "ten. Learn the four stems and you have all twelve.\n"
             "The table below is every digit in each base, each column ending where its base "
             "does.";
    case 135: return "➕ one and one";
    case 136:
      // Each escape ends after three octal digits, so \021\020 is two characters, the digits one
      // and zero, together twelve. The sums are worked in that notation: \023 + \024 = \027 is 3 +
      // 4 = 7, and \023 × \024 = \021\020 is 3 × 4 = 12. When a sum is edited, the escapes and the
      // spelled-out names have to change together.
      return "Counting works the way it always did, with two more digits before you carry: "
             "Zil, Zila, Zilor, Ter, Tera, Teror, Lun, Luna, Lunor, Stel, Stela, Stelor, and "
             "then Zila Zil — a one and a zero, which is twelve. \021\020 is a dozen the way a "
             "one and a zero in arabic is ten.\n"
             "Zila plus Zila is Zilor (\021 + \021 = \022). Ter plus Tera is Luna (\023 + \024 "
             "= \027). Lun plus Lun is Zila Zil (\026 + \026 = \021\020): six and six make a "
             "dozen, and a dozen is where you carry. Ter times Tera is also Zila Zil (\023 × "
             "\024 = \021\020). Zila Zil Zil (\021\020\020) is a gross, a dozen dozens, which "
             "is to a dozen what a hundred is to ten.\n"
             "After the point, the digits are twelfths, then gross-ths. ·Lun is six twelfths, "
             "a half. ·Tera is four twelfths, a third. ·Ter a quarter, ·Zilor a sixth, ·Zila "
             "one twelfth. All exact, and that is the whole reason for the base.\n"
             "These are the digits every number is written in, and this digit arithmetic is "
             "what you do when you multiply two amounts, further down. Numbers that name "
             "rather than measure — a version, the day of the month — are just these digits "
             "and nothing more.";
    case 137: return "✖️ doublings multiply by adding";
    case 138:
      // The amounts added for unequal sizes are log2(1 + 2^-k) in twelfths, rounded down, where k
      // is how many doublings smaller the second one is. For k = 1 that is 0.585, or seven
      // twelfths, ·Luna; for k = 2 it is 0.32, or three, ·Ter; for k = 5 it is 0.04, less than one
      // twelfth, so nothing shows. The last example adds three, 1.585 or Zila·Luna, to a megabyte,
      // 23 or Zila Stelor.
      return "A slide rule multiplies by adding lengths, and this scale is a slide rule. To "
             "multiply two magnitudes, add their doubling counts: Ter times Tera is Luna "
             "(eight times sixteen is a hundred and twenty-eight). To divide, subtract. To "
             "halve anything, take one off. That is the good part, and it is most of "
             "arithmetic.\n"
             "Adding is the awkward part, because doubling counts do not add. Lun plus Lun is "
             "Luna: sixty-four and sixty-four make a hundred and twenty-eight, one doubling "
             "more — not Zila Zil. The rule: the bigger one wins and the smaller one nudges it "
             "up. The same size again adds a whole doubling. One doubling smaller adds ·Luna. "
             "Two smaller adds ·Ter, three ·Zilor, four ·Zila, and five or more smaller adds "
             "nothing you can see. A kilobyte on a megabyte is a rounding error, as it should "
             "be.\n"
             "A count is a doubling count too, so how many times how much is a plain add: "
             "three files of a megabyte each is Zila·Luna plus Zila Stelor. The rows below "
             "show it with real sizes.";
    case 139:
      // Captions are chosen by position, 0 to 5. In the last one the kilobyte is ten doublings
      // below the megabyte and adds about 0.001 of a doubling, too little to alter even a second
      // digit after the point, which is worth about 0.007.
      return row(k.u32(0), {
          "a megabyte",
          "two megabytes: the same again, one doubling more",
          "a megabyte and a half",
          "three files, as a count",
          "three files of a megabyte: the two rows above, added",
          "a megabyte and a kilobyte: the kilobyte vanishes",
      });
    case 140: return "🎯 how fine";
    case 141:
      // A step in the second digit after the point is 1/144 of a doubling, a factor of about
      // 1.005, so four digits place a mass to within half a percent. ↑Luna Stelor is 7 × 12 + 11 =
      // 95 doublings of a hydrogen atom, a range from about 66 to 132 kilograms, which is why a
      // person and a big dog can share it.
      return "One digit places a thing within a doubling, which is coarse: a person and a big "
             "dog are both ↑Luna Stelor on the mass scale. The digits after the point split "
             "the doubling into twelfths, then into gross-ths, and each is exact: ·Lun is half "
             "a doubling, times the square root of two; ·Tera is a third of one, times the "
             "cube root of two. One digit after the point places a thing to within a twelfth "
             "of a doubling. Two, to within a gross-th of one, which is finer than a bathroom "
             "scale.\n"
             "Four digits — two before the point, two after — cover a whole scale to that "
             "fineness. The floor rule holds at the last digit shown: the thing is at least "
             "what you read.\n"
             "Below, masses in hydrogen atoms, to four digits. The mass scale is one of the "
             "imagined ones further down; the digits work the same on every scale.";
    case 142:
      // Five captions by position, lightest first. They name the masses only; the readings beside
      // them are not part of this text.
      return row(k.u32(0), {
          "a newborn",
          "a six-year-old",
          "a teenager",
          "an adult",
          "a car",
      });
    case 143: return "🔭 let’s imagine";
    case 144:
      return "Qorvat shows time, size, length and link speed today. The same atom gives every "
             "other scale, and this is how they would read if something in qorvat needed them. "
             "Nothing here is a setting; it is what the digits would say.\n"
             "With the atom as the anchor, the speed of light is the unit of speed, the energy "
             "of its own hyperfine photon is the unit of temperature, and the atom itself is "
             "the unit of mass. None of the three needs an offset: the everyday range is "
             "already positive, or already sits where it belongs.";
    case 145: return "🚀 speed";
    case 146:
      return "Light is ↑Zil, and everything with mass is halvings below it, arrow down. "
             "Standing still is off the bottom of the scale, which is right: there is no such "
             "thing as absolutely still, only still relative to something.";
    case 147:
      // Captions run from the fastest to the slowest, so a higher position means more halvings
      // below light.
      return row(k.u32(0), {
          "light",
          "the Sun round the galaxy",
          "the Earth round the Sun",
          "a satellite in low orbit",
          "sound",
          "a car on the motorway",
          "walking",
      });
    case 148: return "🌡️ temperature";
    case 149:
      return "The unit is the temperature of the line’s own photon, a whisker above absolute "
             "zero. Absolute zero is off the bottom, as it should be: nothing reaches it. The "
             "whole range from the coldest lab to the hottest possible fits in two digits, and "
             "every temperature you will ever feel starts ↑Zila Zil.";
    case 150:
      // Captions run from hottest to coldest, the opposite direction to the mass list in key 153.
      // The position is what ties a caption to its reading, so the order cannot be changed on this
      // side alone.
      return row(k.u32(0), {
          "the hottest possible, the Planck temperature",
          "the Sun’s surface",
          "boiling water",
          "a room",
          "freezing water",
          "liquid nitrogen",
          "the glow left over from the big bang",
          "the coldest lab on Earth",
      });
    case 151: return "⚖️ mass";
    case 152:
      // Two dozenal digits end at 143 doublings, about 10^16 kilograms. The Earth is near 171
      // doublings, and since 171 is 144 + 2 × 12 + 3, it needs a third digit.
      return "The unit is one hydrogen atom, so a mass is how many hydrogens a thing would "
             "take. A person is ↑Luna Stelor of them. Two digits reach a small asteroid; the "
             "Earth takes three.";
    case 153:
      // Nine captions from lightest to heaviest. The electron and the proton stand before the unit
      // because both are lighter than a whole hydrogen atom.
      return row(k.u32(0), {
          "an electron",
          "a proton",
          "a hydrogen atom, the unit",
          "a water molecule",
          "a bacterium",
          "a grain of rice",
          "a person",
          "a car",
          "the Earth",
      });
    case 154: return "⏱️ live";
    case 155:
      // The digit values come from dividing a day by twelve again and again: 86400 seconds give
      // 7200, then 600, 50, about 4.2, 0.35 and 0.029. Noon is half a day, six twelfths, hence
      // Lun.
      return "The top line is where today stands: a share, Zil at midnight, Lun at noon, each "
             "digit a twelfth of the one before — two hours, ten minutes, fifty seconds, four "
             "seconds, a third of a second, a thirty-fifth. It ticks at steady rates, because "
             "a share is linear.\n"
             "The bottom line is how long since you opened this page: a magnitude, doublings "
             "of one oscillation of the hydrogen line. Its whole digit ticked at frame one, "
             "two, four, eight; its last digit blurs for the first few seconds and then slows "
             "for ever, because that is what a logarithm is.\n"
             "How much is a log. Where is a share.";
    case 156: return "now, as a share of today";
    case 157: return "since you opened this";
    case 158:
      // Days count from Monday as 0. The limit of 6 keeps the position inside the seven names, so
      // 7 or any larger number reads Sunday. The template argument is spelled out because min
      // needs both operands of one type, and the literal 6 is an int.
      return row(std::min<std::uint32_t>(k.u32(0), 6), {
          "Monday",
          "Tuesday",
          "Wednesday",
          "Thursday",
          "Friday",
          "Saturday",
          "Sunday",
      });
    case 159:
      return "Every measured thing on this base is one number: how many times its unit has "
             "doubled, written in dozenal digits. What follows is the whole lesson, from the "
             "twelve digits to the stars. 🌌";
    case 160: return "🔢 the digits";
    case 161: return "hexadecimal";
    case 162:
      // The samples are plain conversions: 60 is 3C, 3600 is E10, and a megabyte of 1024 × 1024 ×
      // 8 bits is 8388608, or 800000 in base sixteen. They are fixed text, so they do not follow a
      // change in the formatter.
      return "This one is for coders. Every number is what the machine holds: ages are the "
             "plain seconds count, sizes the plain bit count, both in base sixteen with no "
             "scaling — a minute is 3C, an hour E10, a megabyte 800000.";
    case 163: return "Ages are the seconds count in hex, linear.";
    case 164:
      // These numbers are plain seconds, not the doubling counts of key 109, so a value meant for
      // one table is meaningless in the other. A month is 30 days, 30 × 86400 = 2592000, and a
      // year 365 days, 31536000.
      return landmark(k.i64(0), {
          {1, "a second"},
          {60, "a minute"},
          {3600, "an hour"},
          {86400, "a day"},
          {2592000, "a month"},
          {31536000, "a year"},
      });
    case 165: return "Sizes are the bit count in hex, linear.";
    case 166:
      // Plain bit counts, the linear partner of key 112: 8192 here is 13 there. A gigabyte is
      // 8589934592 bits, 2^33, which does not fit in 32 bits, so the argument is read as a 64-bit
      // number.
      return landmark(k.u64(0), {
          {8, "a byte"},
          {8192, "a kilobyte"},
          {8388608, "a megabyte"},
          {8589934592, "a gigabyte"},
      });
    case 167:
      // Slot 1 has to be a count out of 256, not a percentage: a quarter lost is passed as 64. It
      // arrives as finished text, while the 256 is formatted here, so the caller has to use the
      // same number base for the two to match.
      return cat({
          "last wave — link ",
          k.text(0),
          " · loss ",
          k.text(1),
          " of ",
          format_u32_in_base(256),
          " · buffer ",
          k.text(2)
      });
    case 168: return "no wave yet this session";
    case 169: return "Conversation";
    case 170: return "‹ Contacts";
    case 171: return "name re-claimed by someone new — this is NOT them";
    case 172: return "identity ended — conversation frozen";
    case 173: return cat({"CLUTCH: ", k.text(0)});
    case 174:
      // The value in slot 0 selects a step of the key exchange, in the order in which the steps
      // are listed. Every branch returns, the default included, so control cannot run on into key
      // 175.
      switch (k.enumeration(0)) {
        case 0:
          return "making keys\n"
                 "elliptic curves, the time-tested ones";
        case 1:
          return "making keys\n"
                 "lattices, built for the quantum era";
        case 2:
          return "making keys\n"
                 "code-based, the nimble one";
        case 3:
          return "making keys\n"
                 "code-based, the heavyweight (the slow one)";
        case 4:
          return "sending our public keys";
        case 5:
          return "waiting for their public keys";
        case 6:
          // The twelve is passed through the base formatter like any other number, so it is not
          // always shown as 12. Steps 6, 7 and 8 each carry their own literal, and a change in the
          // number of secrets has to reach all three.
          return cat({"locking ", format_u32_in_base(12), " secrets to their keys"});
        case 7:
          return cat({"waiting for their ", format_u32_in_base(12), " locked secrets"});
        case 8:
          return cat({"combining all ", format_u32_in_base(12), " into one"});
        case 9:
          return "sent our proof\n"
                 "waiting for theirs";
        case 10:
          return "confirming both proofs match";
        // Step 11 has no case of its own, so it lands here together with any higher value, and an
        // unknown step shows this text instead of an empty one.
        default:
          return "testing the secure channel";
      }
    case 175: return "secured";
    case 176: return cat({"☎ ", k.text(0), " waving"});
    case 177: return cat({"☎ in a wave — ", k.text(0)});
    case 178: return "☎ keep this recording?";
    // The leading space marks this as an ending to be attached to another text. Keys 185, 186 and
    // 188 to 193 work the same way with a space and a dot, and trimming them would run the status
    // into the words before it.
    case 179: return " ⚠ no direct path";
    case 180: return cat({"sent · ", k.text(0), " · ", k.text(1)});
    case 181: return cat({"received · ", k.text(0)});
    case 182: return "delivered";
    case 183: return "replicated";
    case 184: return "sending";
    case 185: return " · recovered";
    case 186: return " · edited";
    case 187: return cat({"was · ", k.text(0), ": ", k.text(1)});
    case 188: return " · blob delivered";
    case 189: return " · blob sending";
    case 190: return " · not on this device";
    case 191: return " · on this device";
    case 192: return cat({" · they ", k.text(0)});
    case 193: return cat({" · you ", k.text(0)});
    case 194: return "reply";
    case 195: return "edit";
    case 196: return "copy";
    case 197: return "Open this link?";
    case 198: return "Open";
    case 199: return "⚠ address contains non-ASCII characters";
  }
  // All numbers from 100 to 199 have a case, so only a key from another block that is passed here
  // directly gets this empty text.
  return "";
}

}  // namespace qorvat::text::english
