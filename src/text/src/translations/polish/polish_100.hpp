#pragma once
// Polish interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::polish {

inline constexpr Entry kEntries100[] = {
    {100,
     "wiadomość NIE zapisana — pamięć odrzuciła zapis; pozostaje przygaszona, dopóki ponowne "
     "wysłanie jej nie zapisze"},
    {101, "limit załącznika to {} MB"},
    {102, "{}d temu"},
    {103, "{}h temu"},
    {104, "{}min temu"},
    {105, "{}s temu"},
    {106, "{} temu"},
    {107, "jak dawno"},
    {108,
     "Wiek liczy podwojenia jednego drgania linii wodoru, własnego tyknięcia zegara. Każdy wiersz "
     "to czas dwa razy dawniejszy niż wiersz nad nim, a cały czas mieści się w dwóch cyfrach. "
     "Sekunda jest tylko punktem na tej drabinie, nie jej jednostką."},
    {110, "rozmiar"},
    {111,
     "Rozmiar liczy podwojenia jednego bitu, więc bajt to Ter, a co dziesięć kroków przybywa "
     "tysiąc razy więcej. Jedna liczba, bez jednostki."},
    {113, "jedna liczba na to, ile"},
    {114,
     "Wszystko, co się mierzy — rozmiar, wiek, tempo, długość, liczbę ludzi — pokazujemy jako "
     "jedną liczbę: ile razy podwoiła się jednostka. Jedna jednostka to Zil, dwie Zila, cztery "
     "Zilor, osiem Ter. Nie ma słowa jednostki, bo cyfry mówią, na jakiej są skali.\n"
     "Podwajanie i połowienie to jedyny krok, który ludzie czują, więc liczba podwojeń to skala, "
     "na której już żyjemy. Logarytm to tylko tyle — liczenie podwojeń zamiast rzeczy.\n"
     "Odczyt to podłoga: Zil znaczy co najmniej jedną jednostkę i mniej niż dwie. Nic nie ma "
     "liczby podwojeń, więc wiek niczego czyta się jako teraz, a rozmiar niczego jako pusto.\n"
     "Ułamek całości to kropka i cyfry po niej: ·Lun to połowa. Liczby, które nazywają zamiast "
     "mierzyć — wersja, era, dzień miesiąca — to zwykłe cyfry."},
    {115, "czym jest jeden"},
    {116,
     "Każda skala liczy podwojenia jednej fizycznej rzeczy, a wszystkie biorą się z jednego "
     "atomu: wodoru-1, jednego protonu i jednego elektronu, najczęstszej rzeczy we "
     "Wszechświecie. Jego linia nadsubtelna jest zegarem programu qorvat.\n"
     "Czas liczy jej drgania, a sekunda to ustalona liczba tych drgań. Długość liczy jej fali, "
     "drogę, jaką światło przebywa w jednym drganiu, mniej więcej dwie dłonie. Rozmiar liczy "
     "bity, jedyną jednostkę, która nie pochodzi od atomu.\n"
     "Każda jednostka stoi na samym atomie, bez przesunięcia. Skala ze znakiem pisze minus przed "
     "połowieniami poniżej jednostki, więc na skali długości moneta ma minus, a człowiek nie. "
     "Wiek i rozmiar nie mają nic poniżej jedności, więc nigdy nie mają minusa."},
    {117, "oceny, nie punktacja"},
    {118,
     "Punktacja to jedna liczba, która rośnie, a wygrywa ten, kto ma najwięcej. To nie jest "
     "punktacja i nie może się po cichu nią stać.\n"
     "Masz zbiór ocen. Każda dotyczy jednego twierdzenia, wystawiła ją jedna osoba, która się na "
     "to zgodziła, i pozostaje związana z nimi obiema. Nic się nie wydaje, nic nie przechodzi na "
     "innych i nikt nie posiada twoich ocen poza osobami, które je wystawiły."},
    {119, "czym jest jedna ocena"},
    {120,
     "Ocena to liczba podwojeń: ile razy pochwały przeważają przytyki, od osób, które je dały. "
     "Zil to remis albo jeszcze nic. Zila to dwa do jednego, Zilor cztery do jednego, Ter osiem "
     "do jednego. Gdy przytyki przeważają, przed liczbą stoi minus: minus Zila to przytyki dwa do "
     "jednego. Ilość nie kupi podwojenia; mogą to tylko kolejni ludzie.\n"
     "Ocena dotyczy jednej rzeczy i o to chodzi. Ta sama inżynierka może mieć wysoką ocenę za "
     "protokół i niską za suflet, a kucharz odwrotnie, i każda z tych ocen jest prawdziwa."},
    {121, "jak ocena się zapełnia"},
    {122,
     "Ocena bez skazy jest sama swoim dowodem: jedna ręcząca osoba to Zila, trzy to Zilor, "
     "siedem to Ter. Każde podwojenie ludzi za nią dodaje jeden. Do doskonałości brakuje tej "
     "samej liczby z minusem, więc doskonałość leży ponad szczytem skali i nikt jej nie osiąga.\n"
     "Przytyk połowi szanse, więc pierwszy kosztuje jedno podwojenie, kimkolwiek jesteś; każdy "
     "następny kosztuje mniej. Przy tłumie za oceną przytyk to rysa, przy czterech osobach to "
     "połowa pozycji.\n"
     "Obok każdej oceny stoi to, co za nią stoi: liczba podwojeń wszystkich, którzy się "
     "wypowiedzieli, za lub przeciw. Wiersze poniżej to dwie restauracje, jedna z tłumem "
     "dwudziestu tysięcy osób, druga z czterema."},
    {124, "czemu nie ma sumy"},
    {125,
     "Oceny się nie sumują, bo nie mierzą tej samej rzeczy. Wysokie noty za protokoły i niskie "
     "za gotowanie nie uśredniają się w człowieka — średnia byłaby kłamstwem o obu połowach.\n"
     "Dlatego nie ma sumy, rangi ani tabeli wyników. Jest zbiór, a zbiór jest reputacją. Cokolwiek "
     "zwinęłoby go w jedną liczbę, znów byłoby punktacją, jakkolwiek by to nazwać."},
    {126, "co za nią stoi"},
    {127,
     "To, co stoi za oceną, liczy się w podwojeniach różnych osób i w tym, jak długo.\n"
     "Różnych — tego nie kupi ilość. Jedna osoba to jeden dowód, ile by nie wysłała wiadomości, "
     "więc szerokość wymaga innych ludzi, a inni ludzie muszą się zgodzić. Czasu nie da się "
     "przyspieszyć. Tysiąc wiadomości wyślesz w jeden dzień; dwóch tuzinów ludzi przez pięć lat "
     "w jeden dzień nie poznasz."},
    {128, "długość"},
    {129,
     "Długość liczy podwojenia fali linii wodoru, czyli drogi światła w jednym drganiu. "
     "Połowienia poniżej tej fali mają minus, podwojenia powyżej go nie mają."},
    {131, "Długości to liczba milimetrów szesnastkowo, liniowo."},
    {132, "teraz"},
    {133, "pusto"},
    {159,
     "Każda mierzona rzecz w tej podstawie to jedna liczba: ile razy podwoiła się jej jednostka, "
     "zapisana cyframi dwunastkowymi. Dalej jest cała lekcja, od dwunastu cyfr po gwiazdy."},
    {160, "cyfry"},
    {161, "szesnastkowo"},
    {162,
     "To dla programistów. Każda liczba jest tym, co trzyma maszyna: wiek to zwykła liczba "
     "sekund, rozmiar zwykła liczba bitów, obie w podstawie szesnaście, bez skalowania — minuta "
     "to 3C, godzina E10, megabajt 800000."},
    {163, "Wiek to liczba sekund szesnastkowo, liniowo."},
    {165, "Rozmiary to liczba bitów szesnastkowo, liniowo."},
    {167, "ostatnia fala — łącze {} · strata {} z {} · bufor {}"},
    {168, "w tej sesji jeszcze bez fali"},
    {169, "Rozmowa"},
    {170, "‹ Kontakty"},
    {171, "nazwę przejął ktoś nowy — to NIE ta osoba"},
    {172, "tożsamość zakończona — rozmowa zamrożona"},
    {173, "CLUTCH: {}"},
    {175, "zabezpieczone"},
    {176, "☎ {} nadaje falę"},
    {177, "☎ w fali — {}"},
    {178, "☎ zachować to nagranie?"},
    {179, " ⚠ brak bezpośredniej ścieżki"},
    {180, "wysłane · {} · {}"},
    {181, "odebrane · {}"},
    {182, "dostarczone"},
    {183, "zreplikowane"},
    {184, "wysyłanie"},
    {185, " · odzyskane"},
    {186, " · edytowane"},
    {187, "było · {}: {}"},
    {188, " · blob dostarczony"},
    {189, " · blob w wysyłce"},
    {190, " · nie ma go na tym urządzeniu"},
    {192, " · {} od tej osoby"},
    {193, " · {} od ciebie"},
    {194, "odpowiedz"},
    {195, "edytuj"},
    {196, "kopiuj"},
    {197, "Otworzyć ten link?"},
    {198, "Otwórz"},
    {199, "⚠ adres zawiera znaki spoza ASCII"},
};

}  // namespace qorvat::text::translations::polish
