/*
 * Provides the Indonesian wording for profile fields, recordings, the remote shell, the
 * explanatory pages, number bases and storage repair notices. Most texts are plain literals, but
 * two take a word from the English parts, so that word is spelled in one place and reaches this
 * language when it changes. That path runs from english::kMakerWord through join into kLearnMore,
 * and from there through joined into the entry list, all in constant initialisers. The English
 * parts are included by a path relative to this folder, so moving the file breaks that include,
 * while translations/frame.hpp is named from an include root.
 */
#pragma once
// Indonesian interface texts, keys 500 to 627.

#include "../../ui_text_english_parts.hpp"
#include "translations/frame.hpp"

namespace qorvat::text::translations::indonesian {

// Glues the sentence together at compile time around the English maker word. The pieces carry the
// spaces: the first ends in one and the last begins with one, so a maker word of X gives "pelajari
// lebih lanjut tentang X di". Drop either space and the words run together. It is a named constant
// at namespace scope rather than a temporary inside the list, so its storage lasts for the whole
// program and a result of joined that refers to its characters stays valid. It must stand before
// kEntries500, which uses it for key 604.
inline constexpr auto kLearnMore = english::join("pelajari lebih lanjut tentang ", english::kMakerWord, " di");

// Runs from key 505 to 638, with gaps such as 584 to 594, so this block also covers the six
// hundreds. In 620 the escapes \020 and \033 are octal, 16 and 27: twelve codes counting both
// ends, one for each digit the sentence mentions. They are control characters, so a step that
// strips those would remove the digits. Texts 599 and 600 open with a newline to start below
// earlier output, while 578 and 595 put theirs before the {} so the notice stands above the
// output. Texts 628 and 629 take five counts in the same order; keep them parallel.
inline constexpr Entry kEntries500[] = {
    {505, "Catatan opsional"},
    {506, "Tambah kolom khusus"},
    {507, "Identitas"},
    {508, "Handle-mu ADALAH identitasmu — kamu tidak perlu mengatur satu pun dari ini."},
    {509, "Ganti avatar…"},
    {510, "Seret & lepas gambar ke jendela Qorvat"},
    {511, "Profil tersimpan √"},
    {512, "Tidak ada perubahan"},
    {513, "Kolom itu sudah ada"},
    {514, "“{}” ditambahkan"},
    {515, "Nama"},
    {516, "Jangkauan"},
    {517, "Tempat"},
    {518, "Pribadi"},
    {519, "Kerja"},
    {520, "Sensitif"},
    {521,
     "centang = dibagikan ke semua teman\n"
     "ubah per teman di halamannya"},
    {522, "Khusus"},
    {523, "Nama pilihan"},
    {524, "Depan"},
    {525, "Tengah"},
    {526, "Belakang"},
    {527, "Nama panggilan"},
    {528, "Awalan"},
    {529, "Akhiran"},
    {530, "Nama gadis"},
    {531, "Pelafalan"},
    {533, "Telepon"},
    {534, "Situs web"},
    {535, "Perpesanan lain"},
    {536, "Alamat"},
    {538, "Zona waktu"},
    {539, "Tanggal lahir"},
    {540, "Kata ganti"},
    {542, "Bahasa"},
    {543, "Bio singkat"},
    {544, "Organisasi"},
    {545, "Jabatan"},
    {546, "Nomor identitas nasional / SSN"},
    {547, "Paspor"},
    {548, "Surat izin mengemudi"},
    {549, "Nomor pajak"},
    {550, "Kontak darurat"},
    {551, "▶︎ rekaman · {}{}"},
    {552, "■ memutar · {}%"},
    {553, "{}{} · {}{}"},
    {554, "Buka"},
    {555, "‹ Kembali"},
    {556, "mendekode…"},
    {557, "{} · {} · hilang {} dari {} · buffer {}"},
    {558, "terlalu besar untuk dibaca di sini — disimpan saja"},
    {559, "jatuhkan berkas ke percakapan untuk mengirimnya"},
    {560, "pemeriksaan gagal: {}"},
    {561, "menulis ulang ke brankas…"},
    {562, "dikirim ulang lewat rantai"},
    {563, "didorong ulang lewat armada (tidak ada rantai di perangkat ini)"},
    {564, "mengambil dari perangkatmu…"},
    {565, "tidak bisa memutar sekarang (ada gelombang aktif?)"},
    {566, "menyimpan rekaman…"},
    {568, "Semua"},
    {569, "gelombang"},
    {570, "teks"},
    {571, "tersimpan → {}"},
    {572, "penyimpanan gagal — lihat log"},
    {573,
     "tidak bisa diselesaikan\n"
     "dia menjawab sebagai identitas yang berbeda; hapus & tambahkan lagi"},
    {574, "perangkat lain"},
    {575, "diamankan di {}\nmenyinkronkan ke perangkat ini…"},
    {576, "mengamankan di {}…"},
    {577,
     "diamankan di perangkatmu yang lain\n"
     "menyinkronkan ke perangkat ini…"},
    {578, "… ({} byte sebelumnya ada di host)\n{}"},
    {579, "(shell jembatan gagal dijalankan: {})"},
    {580, "(tanpa keluaran, exit {})"},
    {582, "(shell mati: {} — sesi baru pada perintah berikutnya)"},
    {583, "(berkas yang dijatuhkan tidak bisa mendarat di {})"},
    {595, "…(keluaran sebelumnya dibuang)\n{}"},
    {596, "Perangkat itu belum terikat sebagai saudara."},
    {597, "shell keluar"},
    {598,
     "…(perintah berhenti diterima — tidak ada yang berjalan di sini; jika sebuah perintah sedang "
     "berjalan, host ini memulai ulang dan alirannya hilang)"},
    {599,
     "\n"
     "…(tidak ada tanggapan atas Berhenti — prompt dilepas; perintahnya mungkin masih berjalan di "
     "host)"},
    {600,
     "\n"
     "…(aliran hilang — host luring di tengah perintah; mungkin masih berjalan di sana. Buka lagi "
     "jembatannya untuk sesi baru.)"},
    {601, "…(perintah tidak bisa dikirim — host tidak pernah mengakuinya; prompt dilepas)"},
    {602, "killswitch siap"},
    {603, english::kMakerWord},
    {604, english::joined(kLearnMore)},
    {605,
     "Qorvat tidak punya akun dan tidak punya kata sandi. Handle-mu adalah kuncinya: kamu "
     "mengetiknya untuk membuktikan siapa dirimu, dan ia tidak pernah disimpan atau dikirim ke "
     "mana pun.\n"
     "Tidak ada server pesan. Pesan berpindah di antara perangkat dalam sebuah percakapan dan "
     "tidak mendarat di tempat lain, jadi tidak ada salinan ketiga dari apa pun.\n"
     "Itulah yang membuat penghapusan sungguhan. Saat dua orang sepakat menghapus sebuah "
     "percakapan, ia hilang seperti percakapan lisan hilang. Menghapus sendirian terlihat oleh "
     "orang lainnya, jadi kesepakatan dan pengkhianatan selalu tampak berbeda."},
    {606, "persetujuan"},
    {607,
     "Segala sesuatu di Qorvat berdasarkan persetujuan. Pertemanan dimulai dengan dua tanda "
     "tangan dan berakhir dengan dua. Sebuah perangkat bergabung ke armadamu hanya jika kedua "
     "pihak menyetujui.\n"
     "Tidak ada pengusiran, tidak ada penurunan, dan tidak ada administrator. Tidak ada yang "
     "terjadi pada identitasmu tanpa kuncimu sendiri yang menandatanganinya."},
    {609,
     "TOKEN adalah pemulihan lewat orang-orang yang kamu percayai. Kehilangan semua perangkat, dan "
     "wali yang kamu pilih bisa mengembalikanmu.\n"
     "Tidak ada wali yang pernah tahu pemulihan siapa yang dia pegang, dan tidak ada pemilik yang "
     "tahu teman mana yang memegang miliknya. Nama yang tidak dipegang siapa pun tidak bisa "
     "dituntut dari mereka, dan wali yang tidak bisa saling menemukan jauh lebih sulit untuk "
     "bergabung."},
    {610, "gelombang + pancaran"},
    {611,
     "Gelombang adalah suara. Pancaran adalah cahaya — video, sedang dalam perjalanan. Qorvat "
     "tidak punya panggilan. Panggilan menyerahkan suaramu kepada pihak ketiga untuk dibawa, dan "
     "semua orang sepakat berpura-pura tidak ada yang menyimpannya — tetapi data kini adalah media "
     "penyimpanan, jadi setiap panggilan digital MEMANG direkam, hanya bukan olehmu. Gelombang "
     "tidak punya operator, tidak punya akun, tidak ada perusahaan di tengah: suaramu berpindah di "
     "antara perangkatmu dan tidak mendarat di tempat lain.\n"
     "Setiap gelombang dan pancaran direkam dengan jujur: saat berakhir, rekamannya MILIKMU untuk "
     "disimpan, dihapus, atau diteruskan, seperti pesan atau email apa pun — kamu memercayai orang "
     "yang kamu kirimi gelombang. Rekaman yang tidak pernah menyentuh Google atau Meta adalah hal "
     "yang berbeda dari rekaman yang tinggal di server mereka."},
    {612, "Versi {}"},
    {613, "Jam meleset {} dari waktu sebenarnya (±{})"},
    {614, "Jam — belum diperiksa"},
    {615, "{} titik {}"},
    {616, "duodesimal"},
    {617,
     "tak seorang pun bisa memastikan apakah kuncinya ada,\n"
     "di mana ia tinggal, atau apakah semuanya hanya lelucon\n"
     "kamu tak bisa memeras jawaban dengan pentungan\n"
     "bila jawaban jujurnya tak terpecahkan\n"
     "wali yang sempurna adalah yang tak bisa dibuat\n"
     "mengerti apa yang dia jaga\n"
     "~ anonim"},
    {618, "mengapa duodesimal"},
    {619, "Apa itu basis sepuluh"},
    {620,
     "Sepuluh simbolnya adalah 0 sampai 9. Bukan 1 sampai 10: sepuluh bukan digit, melainkan dua "
     "digit, satu dan nol, dan nol adalah digit yang lupa dihitung orang. Ada sepuluh simbol, jadi "
     "di sepuluh kamu menyimpan: sembilan, lalu satu-nol.\n"
     "Ini sistem tempat: nilai sebuah digit bergantung pada letaknya, dan setiap tempat bernilai "
     "sepuluh kali tempat di kanannya. 305 adalah tiga ratusan, nol puluhan dan lima satuan, dan "
     "nolnya bekerja sungguhan, menjaga tempat puluhan tetap terbuka. Sepuluh menjadi basis karena "
     "dua tangan punya sepuluh jari.\n"
     "Namanya angka Arab, tetapi angka ini ditemukan di India. Gagasan yang melengkapi sistemnya, "
     "simbol untuk ketiadaan yang menjaga sebuah tempat, dituliskan Brahmagupta pada tahun 628; "
     "Fibonacci membawanya ke Eropa pada tahun 1202. Nol lebih muda daripada alfabet.\n"
     "Tidak ada yang pasti tentang sepuluh. Basis dua menjalankan setiap komputer, basis enam "
     "belas cara pemrogram membacanya, dan basis enam puluh alasan satu jam punya enam puluh "
     "menit. Dalam duodesimal qorvat menulis dua belas digitnya dari \020 sampai \033."},
    {621,
     "Qorvat menghitung dalam duodesimal, basis dua belas. Dua belas terbagi tepat menjadi "
     "setengah, sepertiga, seperempat, dan seperenam, jadi bagian yang benar-benar dipakai orang "
     "keluar sebagai satu digit: setengah adalah ·Lun, sepertiga ·Tera, seperempat ·Ter. Dalam "
     "angka Arab sepertiga berulang tanpa akhir.\n"
     "Pil di atas mengganti setiap angka di Qorvat antara Arab, heksadesimal, dan duodesimal. "
     "Tidak ada yang rusak, mana pun yang kamu pilih."},
    {622, "Bahasa"},
    {623, "Pengaturan"},
    {624, "‹ Kembali"},
    {625, "Duodesimal"},
    {626, "Heksadesimal"},
    {627, "Arab"},
    {628, "berkas utama diperbaiki dari cermin · akar {}, tulang punggung {}, simpul indeks {}, daun nilai {}, alur {}"},
    {629, "berkas cermin diperbaiki dari berkas utama · akar {}, tulang punggung {}, simpul indeks {}, daun nilai {}, alur {}"},
    {630, "membangun ulang berkas utama dari cermin · {} dari {} blok tersalin"},
    {631, "membangun ulang berkas cermin dari berkas utama · {} dari {} blok tersalin"},
    {632, "berkas utama gagal — berkas cermin melayani sendiri; pembukaan berikutnya yang bisa menulis berkas utama membangunnya ulang"},
    {633, "berkas cermin dilepas — berkas utama melayani sendiri; pembukaan berikutnya membangun ulang cermin"},
    {634, "hitungan yang bertambah dari satu pembukaan ke pembukaan berikutnya berarti berkas itu terus rusak"},
    {635, "Tidak terkirim — belum ada koneksi aktif. Teksmu tetap di kotak."},
    {636, "⚠ belum bisa menjawab — menyambung ulang dengan {}"},
    {637, "pulang-pergi {} ms · hilang {}/{} · penyangga {}"},
    {638, "tik antarmuka — p50 {} · p99 {} · maks {} · langkah paling lambat {}"},
};

}  // namespace qorvat::text::translations::indonesian
