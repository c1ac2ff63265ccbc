// The Hindi table: its words and lists, and its entries by key hundreds
// (hindi_000.hpp to hindi_500.hpp). A name or number stands before its
// postposition and the verb comes last, so four templates reorder their
// values; four count entries carry a noun that does not change with the count.

#include "translations/catalogue.hpp"
#include "hindi_000.hpp"
#include "hindi_100.hpp"
#include "hindi_200.hpp"
#include "hindi_300.hpp"
#include "hindi_400.hpp"
#include "hindi_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::hindi {

namespace {

// Kept in English: the wave page's hearing, voice and last-wave texts, the
// direct-path notes, the signature lines, TOKEN and the maker's word; the rest
// show only the key's values and separators.
constexpr std::uint16_t kKeptInEnglish[] = {
    34,  35,  173, 217, 319, 320, 321, 326, 327, 413, 460, 462, 463, 464, 465, 466, 467, 468, 469, 470,
    471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481, 482, 483, 484, 485, 486, 487, 488, 489, 567,
    581, 603, 608,
};

constexpr ArgOrder kOrders[] = {
    // The fleet part before the verb, the limit before "में से" and the share after it.
    {99, {3, 1, 2, 0, 0}},
    {167, {1, 3, 2, 4, 0}},
    {441, {2, 1, 3, 4, 5}},
    {557, {1, 2, 4, 3, 5}},
};

// One noun for every count, held in the templates.
constexpr std::uint16_t kNounInTemplate[] = {80, 95, 239, 439};

constexpr Words kWords = {
    .plural = PluralFamily::ExactlyOne,
    .flag_set = {{
        {244, "दोबारा टैप — बाहर करो"},
        {269, "आवाज़ चालू"},
        {270, "फिर से छुओ — निकलो"},
        {289, "फिर से टैप करें — लहरें हटाएँ"},
        {290, "फिर से टैप करें — सब हटाएँ"},
        {350, "आज़ाद करो — पक्का?"},
        {352, "जाने की मंज़ूरी — पक्का?"},
        {353, "बहाल करो — पक्का?"},
        {354, "रद्द करो — पक्का?"},
        {362, "रद्द करो — पक्का?"},
        {367, "सब मिटाओ — पक्का?"},
        {368, "आज़ाद करो — पक्का?"},
    }},
    .pages = {"तुम", "बेड़ा", "सुरक्षा", "रिकवरी", "रंग-रूप", "सूचनाएँ", "अपडेट", "जाँच", "विचार", "तिजोरी",
              "तरंग", "भाषा", "गिनती", "बातचीत", "बारे में", ""},
    .panel_tabs = {"बारे में", "तुम दोनों के बीच", "इंतज़ाम"},
    .molecule_tabs = {"परिचय", "बाँधें", "प्रबंध"},
    .attachment_kinds = {"फ़ाइल", "तस्वीर", "रॉ तस्वीर", "वीडियो", "ऑडियो", "टेक्स्ट", "कोड", "आर्काइव",
                         "प्रोग्राम", "दस्तावेज़", ""},
    .stages = {"चाबियाँ बन रही हैं\nइलिप्टिक कर्व, समय की परखी हुई",
               "चाबियाँ बन रही हैं\nलैटिस, क्वांटम युग के लिए बनी",
               "चाबियाँ बन रही हैं\nकोड-आधारित, फुर्तीली वाली",
               "चाबियाँ बन रही हैं\nकोड-आधारित, भारी वाली (धीमी वाली)",
               "अपनी सार्वजनिक चाबियाँ भेजी जा रही हैं",
               "उनकी सार्वजनिक चाबियों का इंतज़ार",
               "{} राज़ उनकी चाबियों से सील किए जा रहे हैं",
               "उनके {} सील किए हुए राज़ों का इंतज़ार",
               "सब {} को एक में मिलाया जा रहा है",
               "अपना सबूत भेज दिया\nउनके सबूत का इंतज़ार",
               "दोनों सबूतों का मिलान हो रहा है",
               "सुरक्षित रास्ता जाँचा जा रहा है"},
    .sizes = {"एक बिट", "एक बाइट", "सोलह बाइट", "सौ बाइट", "एक किलोबाइट", "आठ किलोबाइट", "चौंसठ किलोबाइट",
              "एक मेगाबाइट", "आठ मेगाबाइट", "चौंसठ मेगाबाइट", "एक गीगाबाइट", "एक टेराबाइट"},
    .lengths = {"एक बाल", "एक चींटी", "एक सिक्का", "एक हाथ", "हाइड्रोजन रेखा", "एक ईगल", "एक इंसान",
                "एक नीली व्हेल", "एक फ़ुटबॉल मैदान", "एक किलोमीटर, एक मील", "एवरेस्ट", "पृथ्वी की त्रिज्या",
                "चाँद, एक प्रकाश-सेकंड", "सूरज", "एक प्रकाश-वर्ष", "दिखाई देने वाला ब्रह्मांड"},
    .durations = {"एक सेकंड", "एक मिनट", "एक घंटा", "एक दिन", "एक महीना", "एक साल"},
    .bit_sizes = {"एक बाइट", "एक किलोबाइट", "एक मेगाबाइट", "एक गीगाबाइट"},
    .peers = {},
    .new_messages = {"{} नया संदेश", "{} नए संदेश"},
    .days = {"{} दिन की बातचीत", "{} दिनों की बातचीत"},
    .fleet_devices = {},
    .attempts = {"कोशिश", "कोशिशें"},
    .messages = {},
    .lines = {"लाइन", "लाइनें"},
    .records = {},
    .clock_behind = "पीछे",
    .clock_ahead = "आगे",
    .enrol_fleet = " {} के बेड़े में",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " चेतावनी: इसके बाद जो डिवाइस तुम्हारे हाथ में है, सिर्फ़ वही इसे बहाल कर सकेगा।",
    .fetching = " — मँगाई जा रही है…",
    .attachment_name = " {}",
    .tap_for_actions = " — विकल्पों के लिए टैप करो",
    .orders = kOrders,
    .by_count = {},
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
    .noun_in_template = kNounInTemplate,
};

static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::hindi
