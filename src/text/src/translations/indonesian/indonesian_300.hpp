/*
 * Gives the Indonesian wording for joining devices to a fleet, their connection states, leaving
 * and revoking, guardians and the first appearance settings. It is pure data, fixed at compile
 * time: each element ties a key to one text, and the key is what a caller and the other languages
 * share. Several keys form sets that are read together, such as a button label, the longer
 * explanation of what the button does and the prompt that confirms it. Change one member of such a
 * set and the others may need the same word, because no code here ties them together.
 */
#pragma once
// Indonesian interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::indonesian {

// Keys 319, 320, 321, 326 and 327 have no entry, so 322 sits at index 19 and 328 at index 23; look
// up by key, not by offset. Equal texts stay separate entries on purpose of their keys: Lepas is
// both 350 and 368, Cabut both 354 and 362, and editing one leaves the other as it was. The legend
// in 330 repeats the words of 328 and 329, and 365 names the button in 367. In 348 the second {}
// follows the full stop directly, so a warning put there must bring its own leading space, as the
// Italian revoke_warning does.
inline constexpr Entry kEntries300[] = {
    {300, "Menunggu perangkat baru… seharusnya ia sedang menampilkan kata-katanya"},
    {301, "{} perangkat minta bergabung — ketik kata-kata dari yang ada di tanganmu"},
    {302, "'{}' tidak cocok dengan perangkat mana pun yang minta bergabung"},
    {303, "mencocokkan {}…"},
    {304, "mencocokkan… ({} perangkat)"},
    {305, "Kata-kata cocok — menambahkan…"},
    {306, "Menyelesaikan…"},
    {307, "Menyiapkan…"},
    {308, "Perangkat ini belum memegang kunci armada — lakukan ini dari perangkatmu yang lain."},
    {309, "Kunci perangkat ini belum siap — coba lagi sebentar lagi."},
    {310, "{} terikat — apakah ia berubah hijau?"},
    {311, "Menambahkan {}…"},
    {312, "Perangkat ditambahkan √"},
    {313, "Galat: {}"},
    {314, "Tambahkan perangkat ini dari perangkat yang sudah milikmu:"},
    {315, "Gagal bergabung: {}"},
    {316, "permintaan gagal: {}"},
    {317, "Perangkatmu"},
    {318, "Ketuk sebuah nama untuk menyalin kuncinya."},
    {322, "perangkat ini"},
    {323, "pensiun — tetap milikmu"},
    {324, "dicabut"},
    {325, "daring"},
    {328, "Langsung"},
    {329, "Relai"},
    {330, "hijau LAN · biru Langsung · kuning WAN · abu-abu Relai"},
    {331, "luring"},
    {332, "daring · {}"},
    {333, "{} · sambungan aman masih tertunda"},
    {334, "sebuah perangkat"},
    {335, "menemukan {} di dekat sini"},
    {336, "{} minta keluar dari armadamu — setujui di Pengaturan → Armada."},
    {337, "{} keluar dari armada."},
    {338, "Kepergian tidak bisa diterbitkan — periksa sambungan dan coba lagi."},
    {339,
     "Ini perangkat terakhir identitasmu — ia tidak bisa keluar. Tambahkan perangkat lain dulu, "
     "lalu pensiunkan yang ini."},
    {340, "Tidak ada identitas tersahkan untuk dihapus."},
    {341, "Kepergian diminta — setujui dari perangkatmu yang lain (Pengaturan → Armada)."},
    {342, "Permintaan kepergian tidak bisa dibuat — coba lagi."},
    {343, "{} dilepas — sekarang ia bisa bergabung ke identitas baru."},
    {344, "Tidak bisa melepas — periksa sambungan dan coba lagi."},
    {345, "{} dipulihkan — ia bisa kembali ke armada pada pengesahan berikutnya."},
    {346, "{} dicabut — ia tidak bisa lagi bertindak di armada ini."},
    {347, "Ketik handle-mu untuk memastikan pemulihan {}."},
    {348, "Ketik handle-mu untuk memastikan pencabutan {}.{}"},
    {349, "{} tersalin"},
    {350, "Lepas"},
    {351, "Jembatan"},
    {352, "Setujui kepergian"},
    {353, "Pulihkan"},
    {354, "Cabut"},
    {355, "Riwayat pesanmu hanya ada di perangkat ini — tambahkan perangkat untuk mereplikasinya."},
    {356,
     "Hanya perangkat yang bisa minta keluar — dan perangkat kerasnya tetap milikmu sampai kamu "
     "melepasnya."},
    {357, "Tambah perangkat"},
    {358, "Ganti nama"},
    {359, "Kunci"},
    {360, "Matikan"},
    {361,
     "Melepas identitasmu dan mengakhiri qorvat saat ini juga, satu ketukan, tanpa konfirmasi. "
     "Tidak ada yang dihapus: jalankan qorvat lagi dan ketik handle-mu untuk kembali."},
    {362, "Cabut"},
    {363,
     "Menghentikan perangkat ini bertindak sebagai kamu: armadamu menolaknya, kunci armada "
     "dirotasi menjauh, dan ia menjadi gelap — bahkan hapus total dan pengesahan ulang tidak akan "
     "mengembalikannya. Tidak ada yang dihapus di sini, dan ia tetap ada di rantai armadamu. "
     "Pulihkan dari perangkatmu yang lain. Pakai ini untuk perangkat di laci, atau saat perangkat "
     "kerasnya sudah lepas dari tanganmu."},
    {364,
     "Perlu perangkatmu yang lain. Pencabutan dibatalkan dari perangkat yang BERBEDA — perangkat "
     "yang dicabut tidak pernah bisa memulihkan dirinya sendiri — jadi di armada satu perangkat "
     "ini akan mengakhiri identitasmu. Tambahkan perangkat dan ini akan hidup."},
    {365,
     "Perlu perangkatmu yang lain. Keluar dari armadamu perlu perangkat kedua untuk menyetujuinya, "
     "dan identitasmu harus tinggal di suatu tempat — jadi perangkat terakhir tidak bisa "
     "mengeluarkan dirinya sendiri. Pakai Hapus total untuk membersihkan perangkat ini, atau "
     "tambahkan perangkat dulu untuk meneruskan yang ini."},
    {366, "Tambahkan perangkat lain dulu — hanya perangkatmu yang lain yang bisa memulihkan yang ini."},
    {367, "Hapus total"},
    {368, "Lepas"},
    {369, "Keamanan: kuat   ·   Pemulihan: belum disiapkan"},
    {370, "Muat saat mulai"},
    {371,
     "Menjalankan qorvat di latar belakang saat login dan tetap menjalankannya saat jendela "
     "ditutup (terlihat di daftar startup OS-mu). Pasangkan dengan sahkan otomatis di bawah dan "
     "mulai ulang akan kembali bisa dihubungi tanpa mengetik apa pun."},
    {372, "Jembatan antipeluru (tali nyawa tanpa layar)"},
    {373,
     "Menjalankan qorvat tanpa layar di mesin ini setiap saat: pesanmu terus mendarat dan "
     "tereplikasi di sini, riwayat terus dilayani ke armada dan temanmu, dan jembatannya tetap "
     "bisa dihubungi — cadangan tetap identitasmu jika perangkat lain hilang. Jika aplikasi atau "
     "seluruh sesi desktop mati, ia kembali dalam hitungan detik, disahkan ulang tanpa mengetik "
     "apa pun (seperti mode tanpa penjaga). Jendela yang kamu buka selalu mengambil alih dengan "
     "mulus."},
    {374, "Layanan tali nyawa tidak bisa diubah: {}"},
    {375, "⚠ Sahkan otomatis saat mulai ulang (tanpa penjaga)"},
    {376, "Sahkan otomatis saat mulai ulang (tanpa penjaga)"},
    {377,
     "Ketik ulang handle-mu untuk MENGAKTIFKAN. Setelah ini, mesin ini menjadi kamu setiap kali "
     "dimulai ulang tanpa mengetik apa pun."},
    {378, "Ketik ulang handle-mu untuk menonaktifkan:"},
    {379, "Handle-nya tidak cocok — coba lagi."},
    {380,
     "Setelah ini, mulai ulang melanjutkan identitasmu tanpa mengetik apa pun — siapa pun yang "
     "menyalakan mesin ini adalah kamu. Untuk mesin yang secara fisik kamu kendalikan."},
    {381, "Sahkan otomatis tanpa penjaga AKTIF — mesin ini mulai ulang sebagai kamu"},
    {382, "Sahkan otomatis tanpa penjaga nonaktif"},
    {383, "Item login tidak bisa diubah: {}"},
    {384, "Wali"},
    {385, "Jadi wali untuk orang lain"},
    {386,
     "Satu kotak dengan sengaja: wali tidak pernah tahu pemulihan siapa yang mereka pegang, dan "
     "pemilik tidak pernah tahu teman mana yang memegang miliknya. Tidak ada yang bisa ditekan "
     "untuk nama yang tidak pernah diberikan kepadanya, dan berkomplot berarti lebih dulu menebak "
     "dengan siapa berkomplot."},
    {387, "Empat tindakan, diurutkan menurut seberapa banyak yang dihancurkan. Warnanya adalah peringatannya."},
    {388,
     "Tidak ada yang disahkan di perangkat ini, jadi hanya ada satu tindakan: hapus total. Warnanya "
     "adalah peringatannya."},
    {389,
     "Menghapus semua yang disimpan qorvat di perangkat ini: brankas tersegel, ikatan identitas, "
     "dan log. Tidak ada apa pun di sini yang bisa dibaca tanpa handle-nya, jadi ini jalan keluar "
     "untuk perangkat yang dulu milik orang lain, atau handle yang tidak akan diketik siapa pun "
     "lagi. Tidak bisa dibalik di sini; riwayat identitasnya tetap hidup lewat perangkatnya yang "
     "lain, dan perangkat keras ini tetap tercantum di armada itu sampai salah satu perangkat itu "
     "menghapusnya. Sesudahnya, ketik sebuah handle untuk mulai dari awal."},
    {390,
     "Mengunci perangkat ini sampai kamu mengetik ulang handle-mu. Bisa dibalik sepenuhnya — "
     "tidak ada yang dihapus, tidak ada yang berubah bagi armadamu."},
    {391,
     "Menghancurkan brankas dan mencabut pengesahan perangkat ini — tidak bisa dibalik di sini; "
     "identitas dan riwayatmu tetap hidup lewat perangkatmu yang lain. Ia TETAP di armadamu dan "
     "tetap milikmu: ketik handle-mu untuk memulainya lagi dari kosong. Untuk menyerahkan "
     "perangkat kerasnya, pakai Lepas."},
    {392,
     "Keluar, menghapus total, dan mengeluarkan perangkat ini dari armadamu, membebaskan perangkat "
     "kerasnya untuk siapa pun yang mendapatkannya berikutnya — mereka bisa menjadikannya milik "
     "mereka. Perangkatmu yang lain menyetujui, dan persetujuan itu menyelesaikan serah terimanya. "
     "Cara yang benar untuk menjual atau memberikan perangkat."},
    {393, "Tema"},
    {394, "Bingkai gelap"},
    {395, "Bingkai terang"},
    {396, "Warna peserta (sementara → L≈50% perseptual)"},
    {397, "Zoom / ukuran teks"},
    {398, "Kalibrasi warna (panel Android)"},
    {399, "Notifikasi"},
};

}  // namespace qorvat::text::translations::indonesian
