/*
 * Supplies the Indonesian texts for keys in the 100s as one compile-time array, which
 * indonesian.cpp checks and then merges with the arrays of the other hundreds. The longer rows
 * form a lesson on the number scales for age, size, length and value, and the shorter ones are
 * labels, message states and notices for a conversation. Keys ascend with gaps, and a gap can be
 * deliberate: 173 has no row here because the table's list of texts kept in English names it. The
 * table sets no argument orders, so values fill the {} marks from left to right.
 */
#pragma once
// Indonesian interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::indonesian {

// The lesson rows depend on each other's numbers, so change them together. Row 114 names the
// doublings: Zil is one unit, Zila two, Zilor four, Ter eight, hence a byte of eight bits is Ter
// in 111. Row 122 fits one plus the number of people: 1, 3 and 7 give 2, 4 and 8, read as ↑Zila,
// ↑Zilor and ↑Ter. In 162, 3C is 60 seconds, E10 is 3600, and 800000 is 8388608 bits, or 1048576
// bytes. Row 167 takes the lost count before the total. Rows such as 185 and 192 begin with a
// space because they continue other text.
inline constexpr Entry kEntries100[] = {
    {100,
     "pesan TIDAK tersimpan — penyimpanan menolak penulisan; pesan tetap redup sampai pengiriman "
     "ulang berhasil"},
    {101, "batas lampiran adalah {} MB"},
    {102, "{}d lalu"},
    {103, "{}h lalu"},
    {104, "{}m lalu"},
    {105, "{}s lalu"},
    {106, "{} lalu"},
    {107, "waktu yang lalu"},
    {108,
     "Usia menghitung penggandaan satu getaran garis hidrogen, detak jam itu sendiri. Setiap "
     "baris dua kali lebih lama yang lalu daripada baris di atasnya, dan seluruh waktu muat dalam "
     "dua digit. Satu detik hanyalah penanda di tangga ini, bukan satuannya."},
    {110, "ukuran"},
    {111,
     "Ukuran menghitung penggandaan satu bit, jadi satu byte adalah Ter dan setiap sepuluh "
     "langkah berarti seribu kali lipat. Satu angka yang sama, tanpa satuan."},
    {113, "satu angka untuk seberapa banyak"},
    {114,
     "Apa pun yang diukur — ukuran, usia, laju, panjang, jumlah orang — tampil sebagai satu angka: "
     "berapa kali satuannya berlipat dua. Satu satuan terbaca Zil, dua Zila, empat Zilor, delapan "
     "Ter. Tidak ada kata satuan, karena digitnya sudah mengatakan skala mana yang dipakai.\n"
     "Membagi dua dan menggandakan adalah satu-satunya langkah yang dirasakan orang, jadi hitungan "
     "penggandaan adalah skala tempat orang sudah berada. Logaritma hanya itu — menghitung "
     "penggandaan alih-alih menghitung benda.\n"
     "Bacaannya adalah lantai: Zil berarti paling sedikit satu satuan dan kurang dari dua; Ter "
     "paling sedikit delapan dan kurang dari enam belas. Ketiadaan tidak punya hitungan "
     "penggandaan, dan dibaca dengan kata-kata.\n"
     "Dua bentuk, hanya dua. Seberapa banyak adalah skala ini. Seberapa banyak DARI SEBUAH "
     "KESELURUHAN adalah titik radiks dan digit sesudahnya: ·Lun adalah setengah. Angka yang "
     "menamai alih-alih mengukur — versi, era, tanggal — tetap digit biasa."},
    {115, "apa itu satu"},
    {116,
     "Setiap skala menghitung penggandaan satu benda fisik, dan semuanya berasal dari satu atom: "
     "hidrogen-1, satu proton dan satu elektron, benda paling umum di alam semesta. Garis "
     "hiperhalusnya adalah jam kita.\n"
     "Waktu menghitung getarannya dalam detik orven. Panjang menghitung panjang gelombangnya, "
     "jarak tempuh cahaya dalam satu getaran, kira-kira dua telapak tangan. Ukuran menghitung "
     "bit, satu-satunya satuan yang bukan milik atom: informasi adalah hal tersendiri.\n"
     "Setiap satuan berada tepat di atom itu sendiri, tanpa pergeseran. Setiap skala bertanda "
     "memakai panahnya: ↑ untuk penggandaan di atas satuan, ↓ untuk pembagian dua di bawahnya. "
     "Usia atau ukuran tidak punya apa pun di bawah satu, jadi tidak memakai panah."},
    {117, "nilai, bukan skor"},
    {118,
     "Skor adalah satu angka yang naik, dan siapa pun yang punya paling banyak menang. Ini bukan "
     "itu, dan tidak bisa diam-diam berubah menjadi itu.\n"
     "Yang kamu pegang adalah sekumpulan nilai. Masing-masing tentang satu klaim, diberikan oleh "
     "satu orang yang setuju memberikannya, dan tetap melekat pada keduanya. Tidak ada yang "
     "dibelanjakan, tidak ada yang berpindah, dan tidak ada yang memiliki nilaimu kecuali orang "
     "yang memberikannya."},
    {119, "apa itu satu nilai"},
    {120,
     "Nilai adalah hitungan penggandaan: berapa kali pujian melebihi celaan, dari orang-orang yang "
     "memberikannya. ↑Zil berarti seimbang, atau belum ada apa-apa. ↑Zila dua banding satu, "
     "↑Zilor empat banding satu, ↑Ter delapan banding satu. Panahnya selalu ada: ↓Zila berarti "
     "celaan melebihi pujian dua banding satu. Jumlah pesan tidak bisa membeli penggandaan; hanya "
     "lebih banyak orang yang bisa.\n"
     "Nilai itu tentang satu hal, dan itulah intinya, bukan keterbatasan. Insinyur yang sama bisa "
     "dinilai tinggi untuk soal protokol dan rendah untuk soufflé, dan juru masak sebaliknya, "
     "dan setiap nilai itu benar. Nilai yang mencoba mencakup seluruh pribadi tidak akan benar "
     "tentang apa pun."},
    {121, "bagaimana nilai terisi"},
    {122,
     "Nilai tanpa cela adalah buktinya sendiri: satu orang yang menjamin terbaca ↑Zila, tiga "
     "↑Zilor, tujuh ↑Ter. Setiap penggandaan orang di baliknya menambah satu. Kesempurnaan ada di "
     "luar puncak skala, dan tidak ada yang sampai ke sana; penggandaan terakhir butuh orang "
     "sebanyak semua yang sebelumnya.\n"
     "Celaan membagi dua peluangnya, jadi celaan pertama berharga satu penggandaan siapa pun "
     "kamu; yang berikutnya makin murah. Karena itu celaan hanyalah goresan pada nilai dengan "
     "kerumunan di baliknya, dan separuh kedudukan nilai dengan empat orang di baliknya.\n"
     "Di samping setiap nilai ada apa yang berdiri di baliknya: hitungan penggandaan semua orang "
     "yang bersuara, mendukung atau menentang. Baris di bawah adalah dua restoran, satu dengan "
     "kerumunan dua puluh ribu orang dan satu dengan empat orang."},
    {124, "mengapa tidak ada total"},
    {125,
     "Nilai tidak dijumlahkan, karena bukan pengukuran atas hal yang sama. Nilai tinggi untuk "
     "pekerjaan protokol dan nilai rendah untuk memasak tidak menghasilkan rata-rata seseorang — "
     "rata-ratanya akan berbohong tentang kedua bagian.\n"
     "Jadi tidak ada total, tidak ada peringkat, dan tidak ada papan skor. Yang ada adalah "
     "kumpulan, dan kumpulan itulah reputasinya. Apa pun yang meringkasnya menjadi satu angka "
     "akan menjadi skor lagi, apa pun namanya."},
    {126, "apa yang ada di baliknya"},
    {127,
     "Yang berdiri di balik sebuah nilai dihitung dalam penggandaan orang yang berbeda, selama "
     "berapa lama.\n"
     "Berbeda adalah bagian yang tidak bisa dibeli dengan jumlah. Satu orang adalah satu bukti "
     "berapa pun pesan yang dia kirim, jadi keluasan butuh orang lain, dan orang lain harus "
     "setuju. Lamanya waktu sama sekali tidak bisa dipercepat. Kamu bisa mengirim seribu pesan "
     "dalam sehari; kamu tidak bisa sudah mengenal dua lusin orang selama lima tahun dalam "
     "sehari."},
    {128, "panjang"},
    {129,
     "Panjang menghitung penggandaan panjang gelombang garis hidrogen, yaitu jarak tempuh cahaya "
     "dalam satu getaran Orven. Panahnya menunjukkan sisi mana: ↑ penggandaan di atas, ↓ "
     "pembagian dua di bawah."},
    {131, "Panjang adalah hitungan milimeter dalam heks, linear."},
    {132, "sekarang"},
    {133, "kosong"},
    {159,
     "Setiap hal yang diukur pada basis ini adalah satu angka: berapa kali satuannya berlipat dua, "
     "ditulis dengan digit duodesimal. Yang berikut adalah seluruh pelajarannya, dari dua belas "
     "digit sampai bintang-bintang."},
    {160, "digit"},
    {161, "heksadesimal"},
    {162,
     "Yang ini untuk pemrogram. Setiap angka adalah apa yang dipegang mesin: usia adalah hitungan "
     "detik polos, ukuran hitungan bit polos, keduanya dalam basis enam belas tanpa penskalaan — "
     "satu menit adalah 3C, satu jam E10, satu megabyte 800000."},
    {163, "Usia adalah hitungan detik dalam heks, linear."},
    {165, "Ukuran adalah hitungan bit dalam heks, linear."},
    {167, "gelombang terakhir — sambungan {} · hilang {} dari {} · buffer {}"},
    {168, "belum ada gelombang di sesi ini"},
    {169, "Percakapan"},
    {170, "‹ Kontak"},
    {171, "nama diklaim ulang oleh orang baru — ini BUKAN dia"},
    {172, "identitas berakhir — percakapan dibekukan"},
    {175, "aman"},
    {176, "☎ {} sedang mengirim gelombang"},
    {177, "☎ dalam gelombang — {}"},
    {178, "☎ simpan rekaman ini?"},
    {179, " ⚠ tidak ada jalur langsung"},
    {180, "terkirim · {} · {}"},
    {181, "diterima · {}"},
    {182, "sampai"},
    {183, "tereplikasi"},
    {184, "mengirim"},
    {185, " · dipulihkan"},
    {186, " · diubah"},
    {187, "sebelumnya · {}: {}"},
    {188, " · blob sampai"},
    {189, " · blob sedang dikirim"},
    {190, " · blob belum ada di perangkat ini"},
    {192, " · {} dari mereka"},
    {193, " · {} darimu"},
    {194, "balas"},
    {195, "ubah"},
    {196, "salin"},
    {197, "Buka tautan ini?"},
    {198, "Buka"},
    {199, "⚠ alamat berisi karakter non-ASCII"},
};

}  // namespace qorvat::text::translations::indonesian
