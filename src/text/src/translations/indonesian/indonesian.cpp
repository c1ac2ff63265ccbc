// The Indonesian table: its words and lists, and its entries by key hundreds
// (indonesian_000.hpp to indonesian_500.hpp).
//
// Nouns take no plural: every count entry holds its noun in the template and
// never compares the count.

#include "translations/catalogue.hpp"
#include "indonesian_000.hpp"
#include "indonesian_100.hpp"
#include "indonesian_200.hpp"
#include "indonesian_300.hpp"
#include "indonesian_400.hpp"
#include "indonesian_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::indonesian {

namespace {

// Kept in English: the direct-path notes, the wave page's hearing, voice and
// last-wave texts, the signature lines and TOKEN; the rest are the same word
// in both languages, or show only the key's values, units or names.
constexpr std::uint16_t kKeptInEnglish[] = {
    20,  21,  24,  34,  35,  55,  89,  90,  91,  173, 217, 249, 268, 319, 320, 321, 326, 327,
    413, 430, 460, 462, 463, 464, 465, 466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476,
    477, 478, 479, 480, 481, 482, 483, 484, 485, 486, 487, 488, 489, 490, 532, 537, 541, 567,
    581, 603, 608,
};

// Keys whose template already contains the counted noun, so no separate noun is looked up for
// them. This is why the words below can leave out peers, fleet_devices, attempts, messages, lines
// and records. The list is tied to the wording: if one of these templates loses its noun, or
// another count entry gains one, the key must be moved in or out here as well. None of the keys
// lies in the 100s or 500s.
constexpr std::uint16_t kNounInTemplate[] = {80, 95, 99, 239, 437, 439};

// Designated initializers must follow the member order of Words, and a member not named here gets
// its default value. The lists are positional: a translation has to stay in its slot, so the
// sealing, waiting and combining steps, seventh to ninth in stages, are the ones that carry {}.
// New_messages and days still need two forms, so the same text is given twice, and 1 and 5 read "1
// pesan baru" and "5 pesan baru". Spaces at the edges of pieces such as enrol_fleet and
// attachment_first separate them from the text they join. With orders empty, values fill each
// template in their given order.
constexpr Words kWords = {
    .plural = PluralFamily::OneForm,
    .flag_set = {{
        {244, "Ketuk lagi — usir dia"},
        {269, "Bunyikan"},
        {270, "Ketuk lagi — keluar"},
        {289, "Ketuk lagi — hapus gelombang"},
        {290, "Ketuk lagi — hapus semua"},
        {350, "Lepas — yakin?"},
        {352, "Setujui kepergian — yakin?"},
        {353, "Pulihkan — yakin?"},
        {354, "Cabut — yakin?"},
        {362, "Cabut — yakin?"},
        {367, "Hapus total — yakin?"},
        {368, "Lepas — yakin?"},
    }},
    .pages = {"Kamu", "Armada", "Keamanan", "Pemulihan", "Tampilan", "Notifikasi", "Pembaruan", "Diagnostik",
              "Ide", "Brankas", "Gelombang", "Bahasa", "Basis", "Percakapan", "Tentang", ""},
    .panel_tabs = {"Tentang", "Antara kalian", "Kelola"},
    .molecule_tabs = {"Tentang", "Ikat", "Kelola"},
    .attachment_kinds = {"berkas", "gambar", "gambar mentah", "video", "audio", "teks", "kode", "arsip",
                         "program", "dokumen", ""},
    .stages = {"membuat kunci\nkurva eliptik, yang sudah teruji waktu",
               "membuat kunci\nkisi, dibuat untuk era kuantum",
               "membuat kunci\nberbasis kode, yang gesit",
               "membuat kunci\nberbasis kode, yang berat (yang lambat)",
               "mengirim kunci publik kita",
               "menunggu kunci publik mereka",
               "menyegel {} rahasia ke kunci mereka",
               "menunggu {} rahasia tersegel dari mereka",
               "menggabungkan semua {} menjadi satu",
               "bukti kita terkirim\nmenunggu bukti mereka",
               "memastikan kedua bukti cocok",
               "menguji kanal amannya"},
    .sizes = {"satu bit", "satu byte", "enam belas byte", "seratus byte", "satu kilobyte", "delapan kilobyte",
              "enam puluh empat kilobyte", "satu megabyte", "delapan megabyte", "enam puluh empat megabyte",
              "satu gigabyte", "satu terabyte"},
    .lengths = {"sehelai rambut", "seekor semut", "sekeping koin", "satu telapak tangan", "garis hidrogen",
                "seekor elang botak", "seorang manusia", "seekor paus biru", "satu lapangan sepak bola",
                "satu kilometer, satu mil", "Everest", "jari-jari Bumi", "Bulan, satu detik cahaya", "Matahari",
                "satu tahun cahaya", "alam semesta teramati"},
    .durations = {"satu detik", "satu menit", "satu jam", "satu hari", "satu bulan", "satu tahun"},
    .bit_sizes = {"satu byte", "satu kilobyte", "satu megabyte", "satu gigabyte"},
    .new_messages = {"{} pesan baru", "{} pesan baru"},
    .days = {"mengobrol selama {} hari", "mengobrol selama {} hari"},
    .clock_behind = "lebih lambat",
    .clock_ahead = "lebih cepat",
    .enrol_fleet = " ke armada {}",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning =
        " PERINGATAN: ini menyisakan perangkat yang ada di tanganmu sebagai SATU-SATUNYA yang bisa memulihkannya.",
    .fetching = " — mengambil…",
    .attachment_name = " {}",
    .tap_for_actions = " — ketuk untuk tindakan",
    .orders = {},
    .by_count = {},
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
    .noun_in_template = kNounInTemplate,
};

// Stops the build if the check finds a bad key in the words or in one of the six entry arrays. The
// function returns the first such key, or kNoKey when there is none, so evaluating the same call
// shows which key to look at.
static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

// Merges the six arrays into one Texts value at compile time. The argument list repeats the one in
// the assertion above: an array added to only one of them would be either merged without the check
// or checked but absent from the table.
constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

// Stands outside the unnamed namespace, unlike the two constants it is built from, which other
// source files cannot name. Both constants have static storage, so they last as long as the table
// does.
const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::indonesian
