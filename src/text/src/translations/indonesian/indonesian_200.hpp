/*
 * Supplies Indonesian wording as a constant list of number and text pairs, with no functions and
 * no state that changes at run time. The number is the link to the rest of the program: other
 * languages use it for the same message, as key 244 does in the Italian flag_set, so a text may be
 * reworded but its number must stay with its meaning. Some sentences quote the labels of buttons
 * and pages word for word, and a few of those labels live in the sibling lists for 300 and 500. A
 * renamed label therefore has to be followed through the sentences that name it.
 */
#pragma once
// Indonesian interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::indonesian {

// Keys rise but skip 217, 218, 241, 242, 249, 262 and 268, so a position is not the key minus 200:
// 216 sits at index 16 and 219 at 17. Adjacent literals are joined with nothing between them, so a
// piece broken in mid-sentence must end in its own space. Texts 272 and 276 tell the user to tap
// Ikat, the label in 284; 280 names Atom baru from 252; 207 and 208 name Lepas, the label in 350
// and 368. The {} marks carry no index, so text 281, which has three, does not itself say which
// value goes where.
inline constexpr Entry kEntries200[] = {
    {200, "Kata-kata persetujuan: {}"},
    {201,
     "Menunggu persetujuan dari perangkatmu yang lain (Pengaturan → Armada). Ia akan meminta "
     "kata-kata di atas."},
    {202, "ingin keluar — pindah ke PEMILIK BARU (menyetujui juga membebaskan perangkat kerasnya)"},
    {203, "ingin keluar — kamu tetap memegang perangkat kerasnya (mereknya tetap milikmu)"},
    {204, "Ketik kata-kata yang tampil di perangkat yang akan pergi:"},
    {205, "Kata-kata itu tidak cocok dengan layar perangkat yang akan pergi."},
    {206, "{} sudah lepas ikatan dan perangkat kerasnya dibebaskan — siap untuk pemilik barunya."},
    {207,
     "{} sudah lepas ikatan, tetapi pelepasannya tidak terbit — pakai Lepas di barisnya yang "
     "pensiun untuk mencoba lagi."},
    {208,
     "Perangkat keras ini masih bermerek pemilik sebelumnya. Mereka bisa membebaskannya dari "
     "halaman Armada mereka (Lepas), atau dengan mengeluarkannya sebagai “pemilik baru”."},
    {209, "tersalin"},
    {210, "kirim ulang"},
    {211, "ambil"},
    {212, "simpan"},
    {213, "ekspor"},
    {214, "mengekspor gelombang…"},
    {215, "buang"},
    {216, "ke kandang"},
    {219, "▶︎ putar"},
    {220, "hapus"},
    {221, "menghapus…"},
    {222, "berhenti"},
    {223, "percakapan catatan untuk dirimu sendiri"},
    {224, "nama: belum dibagikan"},
    {225, "nama: “{}” (nama yang dia terbitkan)"},
    {226, "avatar: belum dibagikan"},
    {227, "avatar: dibagikan denganmu"},
    {228, "tanpa upacara, tanpa rantai — baris menumpang kunci armadamu"},
    {229, "⚠ nama ini diklaim ulang oleh orang lain — menampilkan orang asing"},
    {230, "identitas diakhiri oleh pemiliknya"},
    {231, "identitas belum terlipat (kontak pertama masih mengendap)"},
    {232, "Yang dia bagikan denganmu"},
    {233, "riwayat: lengkap di perangkat ini"},
    {234, "riwayat: masih menyinkronkan"},
    {235, "riwayat: diam (tidak ada penyisiran di sesi ini)"},
    {236, "tanpa rantai — sampai menurut definisi"},
    {237, "rantai teranyam — aman dari ujung ke ujung"},
    {238, "selalu bisa dihubungi (ini kamu)"},
    {239, "{} pesan · {} terkirim · {} diterima"},
    {240, "baris-baris ini seharusnya sama di setiap perangkatmu"},
    {243, "perangkat armada keluar atas permintaannya sendiri — lihat Pengaturan → Armada"},
    {244, "Usir"},
    {245, "Ikat ke molekul"},
    {246, "Teman"},
    {247, "Atom"},
    {248, "Molekul"},
    {250, "Buat molekul!"},
    {251, "Pilih siapa yang diikat. Begitu dia mengikat, atom ini menjadi molekul."},
    {252, "Atom baru"},
    {253, "Judul atom"},
    {254, "Dirikan"},
    {255, "Pendatang baru melihat semuanya"},
    {256, "Pendatang baru melihat sejak mereka mengikat"},
    {257, "mengikat…"},
    {258, "mengejar ketertinggalan…"},
    {259, "kamu keluar"},
    {260, "Tertunda…"},
    {261, "Pesan molekul hadir di build berikutnya"},
    {263, "Anggota"},
    {264, "terikat"},
    {265, "keluar"},
    {266, "Tertunda…"},
    {267, "kamu"},
    {269, "Bisukan"},
    {270, "Keluar"},
    {271,
     "Keluar memasang surat keluarmu yang bertanda tangan; yang lain mencetak kunci baru yang "
     "tidak akan kamu pegang. Salinan riwayatmu tetap bisa dibaca di sini."},
    {272,
     "Siapa pun yang kamu pilih ditawari ikatan lewat percakapanmu dengannya; dia mengikat dengan "
     "mengetuk Ikat."},
    {273, "Semua orang yang kamu kenal sudah terikat di sini."},
    {274, "Kamu keluar dari molekul ini."},
    {275, "Atom dan molekul"},
    {276,
     "Kamu hanya bisa membuat atom: percakapan dengan hanya kamu di dalamnya, bernama atau tidak. "
     "Catatanmu adalah salah satunya. Sebagian besar milikmu mungkin tetap begitu.\n"
     "Mengikat orang kedua menjadikannya molekul. Ia hal yang sama dengan hitungan yang berbeda, "
     "seperti hidrogen menjadi H₂. Tidak ada yang memilikinya: siapa pun yang mendirikannya "
     "hanyalah atom pertamanya.\n"
     "Kamu masuk lewat seseorang yang sudah ada di sana. Seorang anggota menawarkanmu ikatan "
     "lewat percakapan yang sudah kamu punya dengannya, dan kamu mengikat dengan mengetuk Ikat. "
     "Tidak ada yang bisa mengikatmu ke dalam apa pun.\n"
     "Siapa pun yang sudah terikat bisa membawa siapa pun yang dia kenal. Tidak ada yang bisa "
     "mengeluarkan siapa pun kecuali dirinya sendiri. Jika seseorang tidak diinginkan, yang lain "
     "mendirikan atom baru dan mengikat ke sana.\n"
     "Judulnya adalah label yang dibagi semua orang dan bisa diubah siapa saja. Identitas "
     "sebenarnya adalah angka acak yang dicetak saat pendirian, jadi judul tidak pernah bisa "
     "diserobot, dijual, atau dicuri.\n"
     "Setiap pesan dienkripsi sekali dan dikirim ke setiap anggota. Keluar memasang surat "
     "keluarmu yang bertanda tangan; yang lain mencetak kunci baru yang tidak akan kamu pegang, "
     "dan salinan riwayatmu tetap bisa kamu baca. Molekul ada selama masih ada yang berdiri di "
     "dalamnya.\n"
     "Riwayat sebelum kamu terikat tidak dibagikan kecuali atomnya didirikan begitu."},
    {277, "Atom yang kamu dirikan"},
    {278, "Apa yang bisa dilihat pendatang baru, ditetapkan saat atom didirikan."},
    {279, "Atom dan molekulmu"},
    {280, "Belum ada atom. Ketuk Atom baru di layar kontak."},
    {281, "{} menawarkanmu ikatan ke {} · {}"},
    {282, "terikat ke {}"},
    {283, "tawaran ikatan kedaluwarsa"},
    {284, "Ikat"},
    {285, "kamu menawarkan {} ikatan ke {} · menunggu"},
    {286, "kamu menawarkan {} ikatan ke {} · terikat"},
    {287, "menghapus mereka dari setiap perangkat di armada MILIKMU"},
    {288, "mereka tidak diberi tahu — catatan mereka tetap milik mereka (pengucilan, bukan penghapusan)"},
    {289, "Hapus gelombang"},
    {290, "Hapus riwayat"},
    {291, "menyembunyikannya di setiap perangkatmu dan membuang rekamannya — salinan mereka tetap milik mereka"},
    {292, "Tambah perangkat"},
    {293, "Pastikan hanya setelah perangkat baru menunjukkan ia sudah masuk"},
    {294, "atau ketuk perangkat di dekat sini yang minta bergabung:"},
    {295, "Ya, sudah hijau — selesai"},
    {296, "ketuk orb untuk membatalkan"},
    {297, "{}   · di dekat sini"},
    {298, "Ketik kata-kata yang tampil di perangkat baru"},
    {299, "'{}' bukan salah satu katanya"},
};

}  // namespace qorvat::text::translations::indonesian
