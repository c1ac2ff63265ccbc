/*
 * Supplies the Polish wording for one block of interface keys, as compile-time data with no
 * functions of its own. A text is found by its numeric key, so the numbers are the contract with
 * the rest of the program and the wording may change freely around them. Most entries are plain
 * literals. Two are built from the shared English parts, so the maker word is spelled in one place
 * and does not get retyped here. Slots written {} belong to whoever shows the text: their number
 * and order have to survive a rewording.
 */
#pragma once
// Polish interface texts, keys 500 to 627.

#include "../../ui_text_english_parts.hpp"
#include "translations/frame.hpp"

namespace qorvat::text::translations::polish {

// Joined at compile time, so the phrase costs nothing at run time. The pieces bring their own
// spaces: one closes the first piece and one opens the last, and without them the maker word could
// run into its neighbours. The phrase ends on the preposition "na" with no space after it, so
// anything shown behind it has to bring its own gap. It must stay above kEntries500, whose entry
// 604 uses it in its initializer, and at namespace scope it has static storage, so text that
// points into it stays valid for the whole run.
inline constexpr auto kLearnMore = english::join("dowiedz się więcej o ", english::kMakerWord, " na");

// Keys ascend, with none between 583 and 595. Adjacent literals fuse with nothing in between, so
// each break inside a sentence needs a trailing space: 598 splits after "ten host się " for that
// reason. In 599 and 600 the leading \n puts the notice on a fresh line. The octal escapes in 620
// run from \020 (16) to \033 (27), and 27 - 16 + 1 gives the twelve digits the sentence promises.
// Keys 555 and 624 hold the same words under separate keys, so rewording one leaves the other as
// it was. In 628 and 629 the five counts must keep their order, or numbers appear under the wrong
// label.
inline constexpr Entry kEntries500[] = {
    {505, "Notatka opcjonalna"},
    {506, "Dodaj własne pole"},
    {507, "Tożsamość"},
    {508, "Twój handle JEST twoją tożsamością — nie musisz niczego z tego ustawiać."},
    {509, "Zmień awatar…"},
    {510, "Przeciągnij i upuść obraz na okno programu Qorvat"},
    {511, "Profil zapisany √"},
    {512, "Bez zmian"},
    {513, "To pole już istnieje"},
    {514, "Dodano “{}”"},
    {515, "Nazwa"},
    {516, "Kontakt"},
    {517, "Miejsce"},
    {518, "Osobiste"},
    {519, "Praca"},
    {520, "Wrażliwe"},
    {521,
     "zaznaczenie = udostępnione wszystkim znajomym\n"
     "zmiana dla znajomego na jego stronie"},
    {522, "Własne"},
    {523, "Preferowane imię"},
    {524, "Imię"},
    {525, "Drugie imię"},
    {526, "Nazwisko"},
    {527, "Przezwisko"},
    {528, "Przedrostek"},
    {529, "Przyrostek"},
    {530, "Nazwisko rodowe"},
    {531, "Wymowa"},
    {532, "E-mail"},
    {533, "Telefon"},
    {534, "Strona internetowa"},
    {535, "Inny komunikator"},
    {536, "Adres"},
    {537, "Szer. / dł."},
    {538, "Strefa czasowa"},
    {539, "Data urodzenia"},
    {540, "Zaimki"},
    {541, "Płeć"},
    {542, "Języki"},
    {543, "Krótkie bio"},
    {544, "Organizacja"},
    {545, "Stanowisko"},
    {546, "Numer PESEL / dowodu"},
    {547, "Paszport"},
    {548, "Prawo jazdy"},
    {549, "NIP"},
    {550, "Kontakt alarmowy"},
    {551, "▶︎ nagranie · {}{}"},
    {552, "■ odtwarzanie · {}%"},
    {553, "{}{} · {}{}"},
    {554, "Otwórz"},
    {555, "‹ Wstecz"},
    {556, "dekodowanie…"},
    {557, "{} · {} · strata {} z {} · bufor {}"},
    {558, "za duże, by czytać tutaj — zapisano zamiast tego"},
    {559, "upuść plik na rozmowę, by go wysłać"},
    {560, "wgląd się nie powiódł: {}"},
    {561, "ponowny zapis do skarbca…"},
    {562, "wysłane ponownie w łańcuchu"},
    {563, "wypchnięte ponownie przez flotę (na tym urządzeniu nie ma łańcucha)"},
    {564, "pobieranie z twoich urządzeń…"},
    {565, "nie można teraz odtworzyć (trwa fala?)"},
    {566, "zachowywanie nagrania…"},
    {567, "{} / {}"},
    {568, "Wszystko"},
    {569, "fale"},
    {570, "tekst"},
    {571, "zapisano → {}"},
    {572, "zapis się nie powiódł — zobacz log"},
    {573,
     "nie można dokończyć\n"
     "ta osoba odpowiada jako inna tożsamość; usuń i dodaj ponownie"},
    {574, "inne urządzenie"},
    {575, "zabezpieczone na urządzeniu {}\nsynchronizacja do tego urządzenia…"},
    {576, "zabezpieczanie na urządzeniu {}…"},
    {577,
     "zabezpieczone na innym twoim urządzeniu\n"
     "synchronizacja do tego…"},
    {578, "… (wcześniejsze bajty na hoście: {})\n{}"},
    {579, "(powłoka mostu nie wystartowała: {})"},
    {580, "(brak wyjścia, exit {})"},
    {581, "{}\n[exit {}]"},
    {582, "(powłoka padła: {} — przy następnym poleceniu nowa sesja)"},
    {583, "(upuszczony plik nie mógł wylądować w {})"},
    {595, "…(wcześniejsze wyjście porzucone)\n{}"},
    {596, "To urządzenie nie jest jeszcze związane jako rodzeństwo."},
    {597, "powłoka zakończyła działanie"},
    {598,
     "…(otrzymano stop — nic tu nie działa; jeśli polecenie było w toku, ten host się "
     "zrestartował i jego strumień przepadł)"},
    {599,
     "\n"
     "…(brak odpowiedzi na Stop — monit zwolniony; polecenie może wciąż działać na hoście)"},
    {600,
     "\n"
     "…(strumień utracony — host zniknął z sieci w trakcie polecenia; może ono tam wciąż działać. "
     "Otwórz most ponownie, by dostać nową sesję.)"},
    {601, "…(polecenia nie da się doręczyć — host go nie potwierdził; monit zwolniony)"},
    {602, "wyłącznik awaryjny gotowy"},
    {603, english::kMakerWord},
    {604, english::joined(kLearnMore)},
    {605,
     "Qorvat nie ma kont ani haseł. Twój handle jest kluczem: wpisujesz go, by udowodnić, kim "
     "jesteś, i nigdy nie jest nigdzie zapisywany ani wysyłany.\n"
     "Nie ma serwerów wiadomości. Wiadomości wędrują między urządzeniami rozmowy i nie lądują "
     "nigdzie indziej, więc nie istnieje trzecia kopia czegokolwiek.\n"
     "To czyni usuwanie prawdziwym. Gdy obie osoby zgodzą się usunąć rozmowę, znika tak, jak "
     "znika rozmowa mówiona. Usunięcie w pojedynkę jest widoczne dla drugiej osoby, więc zgoda i "
     "zdrada zawsze wyglądają inaczej."},
    {606, "zgoda"},
    {607,
     "Wszystko w programie Qorvat jest dobrowolne. Znajomość zaczyna się dwoma podpisami i kończy "
     "dwoma. Urządzenie dołącza do twojej floty tylko wtedy, gdy obie strony się zgodzą.\n"
     "Nie ma wykluczenia, zdejmowania ani administratora. Nic nie dzieje się z twoją tożsamością "
     "bez podpisu twojego własnego klucza."},
    {608, "TOKEN"},
    {609,
     "TOKEN to odzyskiwanie przez ludzi, którym ufasz. Strać każde urządzenie, a powiernicy, "
     "których wybrałeś, mogą cię przywrócić.\n"
     "Żaden powiernik nie wie, czyje odzyskiwanie trzyma, i żaden właściciel nie wie, którzy "
     "znajomi trzymają jego. Imienia, którego nikt nie zna, nie da się od nikogo wymusić, a "
     "powiernikom, którzy nie mogą się znaleźć, o wiele trudniej się połączyć."},
    {610, "fala + wiązka"},
    {611,
     "Fala to głos. Wiązka to światło — wideo, w drodze. Qorvat nie ma połączeń. Połączenie "
     "oddaje twój głos komuś trzeciemu do przeniesienia, a wszyscy udają, że nikt go nie "
     "zachował — ale dane są dziś nośnikiem, więc każde cyfrowe połączenie JEST nagrywane, tylko "
     "nie przez ciebie. Fala nie ma przewoźnika, konta ani firmy pośrodku: twój głos wędruje "
     "między twoimi urządzeniami i nie ląduje nigdzie indziej.\n"
     "Każda fala i wiązka jest uczciwie nagrywana: gdy się kończy, nagranie jest TWOJE — możesz "
     "je zachować, usunąć albo przekazać, jak każdą wiadomość czy e-mail; zaufałeś osobie, do "
     "której nadałeś falę. Nagranie, które nigdy nie dotknęło Google ani Mety, to coś innego niż "
     "takie, które żyje na ich serwerach."},
    {612, "Wersja {}"},
    {613, "Zegar odchylony o {} od prawdziwego czasu (±{})"},
    {614, "Zegar — jeszcze nie sprawdzony"},
    {615, "{} kropka {}"},
    {616, "dwunastkowo"},
    {617,
     "nikt nie ustali, czy klucz istnieje,\n"
     "gdzie żyje ani czy cała ta rzecz to żart\n"
     "nie wydusisz odpowiedzi siłą,\n"
     "gdy uczciwa odpowiedź jest nierozstrzygalna\n"
     "idealny powiernik to ten, któremu nie da się\n"
     "wytłumaczyć, czego jest powiernikiem\n"
     "~ anonim"},
    {618, "czemu dwunastkowo"},
    {619, "Czym jest podstawa dziesięć"},
    {620,
     "Dziesięć symboli to cyfry od 0 do 9. Nie od 1 do 10: dziesięć nie jest cyfrą, to dwie "
     "cyfry, jedynka i zero, a zero to cyfra, o której ludzie zapominają przy liczeniu.\n"
     "To system pozycyjny: wartość cyfry zależy od miejsca, a każde miejsce jest warte dziesięć "
     "razy więcej niż to po prawej. 305 to trzy setki, zero dziesiątek i pięć jedności, a zero "
     "naprawdę pracuje, trzymając miejsce dziesiątek. Dziesięć jest podstawą, bo dwie ręce mają "
     "dziesięć palców.\n"
     "Nazywa się je cyframi arabskimi, ale wymyślono je w Indiach. Zero jako liczbę z regułami "
     "zapisał Brahmagupta w 628 roku, a Fibonacci przyniósł ten system do Europy w 1202. Zero "
     "jest młodsze od alfabetu.\n"
     "W dziesiątce nie ma nic stałego. Dwójkowo liczy każdy komputer, szesnastkowo czytają "
     "programiści. W qorvatie dwunastkowo pisze się dwanaście cyfr od \020 do \033."},
    {621,
     "Qorvat liczy dwunastkowo, w podstawie dwanaście. Dwanaście dzieli się dokładnie na połowy, "
     "trzecie, ćwierci i szóste, więc części, których ludzie naprawdę używają, wychodzą jedną "
     "cyfrą: połowa to ·Lun, trzecia ·Tera, ćwierć ·Ter. W cyfrach arabskich trzecia część "
     "powtarza się w nieskończoność.\n"
     "Przełączniki powyżej zmieniają każdą liczbę w qorvat między arabskim, szesnastkowym i "
     "dwunastkowym zapisem. Nic się nie psuje, cokolwiek wybierzesz."},
    {622, "Język"},
    {623, "Ustawienia"},
    {624, "‹ Wstecz"},
    {625, "Dwunastkowy"},
    {626, "Szesnastkowy"},
    {627, "Arabski"},
    {628, "plik główny naprawiony z lustra · korzenie {}, grzbiety {}, węzły indeksu {}, liście wartości {}, bruzdy {}"},
    {629, "plik lustra naprawiony z głównego · korzenie {}, grzbiety {}, węzły indeksu {}, liście wartości {}, bruzdy {}"},
    {630, "odbudowa pliku głównego z lustra · skopiowano {} z {} bloków"},
    {631, "odbudowa pliku lustra z głównego · skopiowano {} z {} bloków"},
    {632, "plik główny zawiódł — plik lustra działa sam; następne otwarcie, które może zapisać plik główny, odbuduje go"},
    {633, "plik lustra odrzucono — plik główny działa sam; następne otwarcie odbuduje lustro"},
    {634, "licznik, który rośnie od otwarcia do otwarcia, znaczy, że ten plik wciąż zawodzi"},
    {635, "Nie wysłano — brak jeszcze aktywnego połączenia. Twój tekst zostaje w polu."},
    {636, "⚠ nie można jeszcze odebrać — ponowne łączenie z {}"},
    {637, "w obie strony {} ms · utracone {}/{} · bufor {}"},
    {638, "takty interfejsu — p50 {} · p99 {} · maks. {} · najwolniejszy krok {}"},
};

}  // namespace qorvat::text::translations::polish
