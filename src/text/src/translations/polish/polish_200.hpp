#pragma once
// Polish interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::polish {

inline constexpr Entry kEntries200[] = {
    {200, "Słowa zatwierdzenia: {}"},
    {201,
     "Czekanie na zatwierdzenie z innego twojego urządzenia (Ustawienia → Flota). Poprosi ono o "
     "słowa powyżej."},
    {202, "chce odejść — do NOWEGO WŁAŚCICIELA (zatwierdzenie zwalnia też sprzęt)"},
    {203, "chce odejść — zatrzymujesz sprzęt (oznaczenie zostaje twoje)"},
    {204, "Wpisz słowa widoczne na odchodzącym urządzeniu:"},
    {205, "Te słowa nie pasują do ekranu odchodzącego urządzenia."},
    {206, "Urządzenie {} jest odwiązane, a sprzęt zwolniony — gotowe dla nowego właściciela."},
    {207,
     "Urządzenie {} jest odwiązane, ale zwolnienie się nie opublikowało — użyj Zwolnij w jego "
     "wycofanym wierszu, by spróbować ponownie."},
    {208,
     "Ten sprzęt jest wciąż oznaczony dla poprzedniego właściciela. Może go zwolnić na swojej "
     "stronie Flota (Zwolnij) albo wylogowując go jako “nowy właściciel”."},
    {209, "skopiowano"},
    {210, "wyślij ponownie"},
    {211, "pobierz"},
    {212, "zapisz"},
    {213, "eksportuj"},
    {214, "eksportowanie fali…"},
    {215, "odrzuć"},
    {216, "do gołębnika"},
    {217, "{}{} · {}{}"},
    {219, "▶︎ odtwórz"},
    {220, "usuń"},
    {221, "usuwanie…"},
    {222, "zatrzymaj"},
    {223, "twoja własna rozmowa z notatkami dla siebie"},
    {224, "nazwa: jeszcze nie udostępniona"},
    {225, "nazwa: “{}” (nazwa opublikowana przez tę osobę)"},
    {226, "awatar: jeszcze nie udostępniony"},
    {227, "awatar: udostępniony tobie"},
    {228, "bez ceremonii, bez łańcucha — wiersze jadą na kluczu twojej floty"},
    {229, "⚠ tę nazwę przejął ktoś inny — widzisz obcą osobę"},
    {230, "tożsamość zakończona przez właściciela"},
    {231, "tożsamość jeszcze nie złożona (pierwszy kontakt wciąż się ustala)"},
    {232, "Co ta osoba ci udostępnia"},
    {233, "historia: kompletna na tym urządzeniu"},
    {234, "historia: wciąż się synchronizuje"},
    {235, "historia: bezczynna (bez przeglądu w tej sesji)"},
    {236, "bez łańcucha — dostarczone z definicji"},
    {237, "łańcuch utkany — zabezpieczone od końca do końca"},
    {238, "zawsze osiągalne (to ty)"},
    {239, "{} {} · wysłane: {} · odebrane: {}"},
    {240, "te wiersze powinny się zgadzać na każdym z twoich urządzeń"},
    {243, "urządzenie floty odchodzi na własną prośbę — zobacz Ustawienia → Flota"},
    {244, "Wyrzuć"},
    {245, "Zwiąż w cząsteczkę"},
    {246, "Znajomi"},
    {247, "Atomy"},
    {248, "Cząsteczki"},
    {249, "atom"},
    {250, "Utwórz cząsteczkę!"},
    {251, "Wybierz, kogo związać. Gdy tylko się zwiąże, ten atom stanie się cząsteczką."},
    {252, "Nowy atom"},
    {253, "Tytuł atomu"},
    {254, "Znalazłem"},
    {255, "Nowi widzą wszystko"},
    {256, "Nowi widzą od chwili związania"},
    {257, "wiązanie…"},
    {258, "nadrabianie…"},
    {259, "wyszedłeś"},
    {260, "Oczekuje…"},
    {261, "Wiadomości cząsteczek przyjdą w następnej wersji"},
    {263, "Członkowie"},
    {264, "związany"},
    {265, "wyszedł"},
    {266, "Oczekuje…"},
    {267, "ty"},
    {268, "era {}"},
    {269, "Wycisz"},
    {270, "Wyjdź"},
    {271,
     "Wyjście publikuje twoje podpisane odejście; pozostali wybijają nowy klucz, którego nie "
     "będziesz mieć. Twoja kopia historii pozostaje tu czytelna."},
    {272,
     "Każdy, kogo wybierzesz, dostanie propozycję wiązania przez waszą rozmowę; wiąże się, "
     "dotykając Zwiąż."},
    {273, "Wszyscy, których znasz, są już tu związani."},
    {274, "Wyszedłeś z tej cząsteczki."},
    {275, "Atomy i cząsteczki"},
    {276,
     "Możesz utworzyć tylko atom: rozmowę, w której jesteś sam, z nazwą albo bez. Twoje notatki "
     "są jednym z nich. Większość twoich może taka zostać.\n"
     "Związanie drugiej osoby czyni z niego cząsteczkę. To ta sama rzecz przy innej liczbie, tak "
     "jak wodór staje się H₂. Nikt jej nie posiada: ten, kto ją założył, jest tylko jej "
     "pierwszym atomem.\n"
     "Wiążesz się przez kogoś, kto już tam jest. Członek proponuje ci wiązanie przez rozmowę, "
     "którą już z nim masz, a ty wiążesz się, dotykając Zwiąż. Nikt nie może cię w nic "
     "związać.\n"
     "Każdy związany może wprowadzić każdego, kogo zna. Nikt nie może usunąć nikogo poza sobą. "
     "Jeśli ktoś jest niemile widziany, pozostali zakładają nowy atom i wiążą się w nim.\n"
     "Tytuł to etykieta wspólna dla wszystkich, którą każdy może zmienić. Prawdziwa tożsamość to "
     "losowa liczba wybita przy założeniu, więc tytułu nie da się zająć, sprzedać ani ukraść.\n"
     "Każda wiadomość jest szyfrowana raz i wysyłana do każdego członka. Wyjście publikuje twoje "
     "podpisane odejście; pozostali wybijają nowy klucz, którego nie będziesz mieć, a twoja kopia "
     "historii pozostaje dla ciebie czytelna. Cząsteczka istnieje, dopóki ktokolwiek w niej "
     "stoi.\n"
     "Historia sprzed twojego związania nie jest udostępniana, chyba że atom założono w ten "
     "sposób."},
    {277, "Atomy, które zakładasz"},
    {278, "Co widzą nowi, ustalane przy zakładaniu atomu."},
    {279, "Twoje atomy i cząsteczki"},
    {280, "Jeszcze nie ma atomów. Dotknij Nowy atom na ekranie kontaktów."},
    {281, "{} proponuje ci wiązanie w {} · {}"},
    {282, "związano w {}"},
    {283, "propozycja wiązania wygasła"},
    {284, "Zwiąż"},
    {285, "zaproponowałeś {} wiązanie w {} · czekamy"},
    {286, "zaproponowałeś {} wiązanie w {} · związany"},
    {287, "usuwa tę osobę z każdego urządzenia TWOJEJ floty"},
    {288, "ta osoba się nie dowie — jej zapisy zostają jej (ostracyzm, nie wymazanie)"},
    {289, "Wyczyść fale"},
    {290, "Wyczyść historię"},
    {291, "ukrywa ją na każdym twoim urządzeniu i odrzuca nagrania — kopia tej osoby zostaje jej"},
    {292, "Dodaj urządzenie"},
    {293, "Potwierdź dopiero, gdy nowe urządzenie pokaże, że jest w środku"},
    {294, "albo dotknij urządzenia w pobliżu, które prosi o dołączenie:"},
    {295, "Tak, jest zielone — zakończ"},
    {296, "dotknij kuli, by anulować"},
    {297, "{}   · w pobliżu"},
    {298, "Wpisz słowa widoczne na nowym urządzeniu"},
    {299, "'{}' nie jest jednym z tych słów"},
};

}  // namespace qorvat::text::translations::polish
