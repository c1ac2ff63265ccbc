#pragma once
// Polish interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::polish {

inline constexpr Entry kEntries300[] = {
    {300, "Czekanie na nowe urządzenie… powinno pokazywać swoje słowa"},
    {301, "{} urządzeń prosi o dołączenie — wpisz słowa z tego, które trzymasz w ręce"},
    {302, "'{}' nie pasuje do żadnego urządzenia proszącego o dołączenie"},
    {303, "dopasowywanie: {}…"},
    {304, "dopasowywanie… ({} {})"},
    {305, "Słowa pasują — dodawanie…"},
    {306, "Kończenie…"},
    {307, "Przygotowywanie…"},
    {308, "To urządzenie nie ma jeszcze klucza floty — zrób to z innego swojego urządzenia."},
    {309, "Klucz tego urządzenia nie jest jeszcze gotowy — spróbuj za chwilę."},
    {310, "Urządzenie {} związane — czy zrobiło się zielone?"},
    {311, "Dodawanie: {}…"},
    {312, "Urządzenie dodane √"},
    {313, "Błąd: {}"},
    {314, "Dodaj to urządzenie z takiego, które już jest twoje:"},
    {315, "Dołączenie nie powiodło się: {}"},
    {316, "prośba nie powiodła się: {}"},
    {317, "Twoje urządzenia"},
    {318, "Dotknij nazwy, by skopiować jej klucz."},
    {322, "to urządzenie"},
    {323, "wycofane — wciąż twoje"},
    {324, "unieważnione"},
    {325, "online"},
    {326, "LAN"},
    {327, "WAN"},
    {328, "Bezpośrednio"},
    {329, "Przekaźnik"},
    {330, "zielony LAN · niebieski Bezpośrednio · bursztynowy WAN · szary Przekaźnik"},
    {331, "offline"},
    {332, "online · {}"},
    {333, "{} · bezpieczne łącze w toku"},
    {334, "urządzenie"},
    {335, "znaleziono w pobliżu: {}"},
    {336, "{} prosi o odejście z twojej floty — zatwierdź to w Ustawienia → Flota."},
    {337, "Urządzenie {} opuściło flotę."},
    {338, "Nie udało się opublikować odejścia — sprawdź połączenie i spróbuj ponownie."},
    {339,
     "To ostatnie urządzenie twojej tożsamości — nie może odejść. Najpierw dodaj inne urządzenie, "
     "potem wycofaj to."},
    {340, "Brak poświadczonej tożsamości do usunięcia."},
    {341, "Poproszono o odejście — zatwierdź je z innego swojego urządzenia (Ustawienia → Flota)."},
    {342, "Nie udało się zbudować prośby o odejście — spróbuj ponownie."},
    {343, "Urządzenie {} zwolnione — może teraz dołączyć do nowej tożsamości."},
    {344, "Nie udało się zwolnić — sprawdź połączenie i spróbuj ponownie."},
    {345, "Urządzenie {} przywrócone — przy następnym poświadczeniu może wrócić do floty."},
    {346, "Urządzenie {} unieważnione — nie może już działać w tej flocie."},
    {347, "Wpisz swój handle, by potwierdzić przywrócenie urządzenia {}."},
    {348, "Wpisz swój handle, by potwierdzić unieważnienie urządzenia {}.{}"},
    {349, "Skopiowano: {}"},
    {350, "Zwolnij"},
    {351, "Most"},
    {352, "Zatwierdź odejście"},
    {353, "Przywróć"},
    {354, "Unieważnij"},
    {355, "Historia twoich wiadomości żyje tylko na tym urządzeniu — dodaj urządzenie, by ją replikować."},
    {356, "Tylko urządzenie może poprosić o odejście — a jego sprzęt jest twój, dopóki go nie zwolnisz."},
    {357, "Dodaj urządzenie"},
    {358, "Zmień nazwę"},
    {359, "Zablokuj"},
    {360, "Ubij"},
    {361,
     "Porzuca twoją tożsamość i natychmiast kończy qorvat, jednym dotknięciem, bez potwierdzenia. "
     "Nic nie jest usuwane: uruchom qorvat ponownie i wpisz swój handle, by wrócić."},
    {362, "Unieważnij"},
    {363,
     "Sprawia, że to urządzenie przestaje działać jako ty: twoja flota je odrzuca, klucz floty "
     "obraca się dalej, a ono gaśnie — nawet wymazanie i ponowne poświadczenie go nie przywrócą. "
     "Nic tu nie jest usuwane i zostaje ono w łańcuchu twojej floty. Przywróć je z innego "
     "swojego urządzenia. Użyj tego dla szuflady albo gdy sprzęt jest poza twoimi rękami."},
    {364,
     "Wymaga innego twojego urządzenia. Unieważnienie cofa się z INNEGO urządzenia — unieważnione "
     "urządzenie nigdy nie przywróci samo siebie — więc we flocie jednego urządzenia zakończyłoby "
     "to twoją tożsamość. Dodaj urządzenie, a to się uaktywni."},
    {365,
     "Wymaga innego twojego urządzenia. Odejście z floty wymaga zatwierdzenia przez drugie "
     "urządzenie, a twoja tożsamość musi gdzieś żyć — więc ostatnie urządzenie nie może samo się "
     "wylogować. Użyj Wymaż, by wyczyścić to urządzenie, albo najpierw dodaj urządzenie, by "
     "przekazać to dalej."},
    {366, "Najpierw dodaj inne urządzenie — tylko inne twoje urządzenie może przywrócić to."},
    {367, "Wymaż"},
    {368, "Zwolnij"},
    {369, "Bezpieczeństwo: silne   ·   Odzyskiwanie: nieustawione"},
    {370, "Uruchamiaj przy starcie"},
    {371,
     "Uruchamia qorvat w tle przy logowaniu i trzyma go przy życiu po zamknięciu okna (widać go "
     "na liście autostartu twojego systemu). Połącz to z auto-poświadczeniem poniżej, a po "
     "restarcie będziesz osiągalny bez wpisywania czegokolwiek."},
    {372, "Niezniszczalny most (lina ratunkowa bez okna)"},
    {373,
     "Trzyma na tej maszynie qorvat bez okna, działający cały czas: twoje wiadomości wciąż tu "
     "przychodzą i się replikują, historia jest podawana twojej flocie i znajomym, a most "
     "pozostaje osiągalny — stała kopia zapasowa twojej tożsamości, gdyby inne urządzenie "
     "zginęło. Jeśli aplikacja albo cała sesja pulpitu padnie, wraca w ciągu sekund, ponownie "
     "poświadczony bez wpisywania (jak w trybie bez nadzoru). Otwarte okno zawsze płynnie "
     "przejmuje."},
    {374, "Nie udało się zmienić usługi liny ratunkowej: {}"},
    {375, "⚠ Auto-poświadczenie po restarcie (bez nadzoru)"},
    {376, "Auto-poświadczenie po restarcie (bez nadzoru)"},
    {377,
     "Wpisz ponownie swój handle, by UZBROIĆ. Od tej chwili to pudełko staje się tobą przy "
     "każdym restarcie, bez wpisywania."},
    {378, "Wpisz ponownie swój handle, by rozbroić:"},
    {379, "Handle się nie zgadza — spróbuj ponownie."},
    {380,
     "Od tej chwili restart wznawia twoją tożsamość bez wpisywania — kto uruchomi to pudełko, "
     "jest tobą. Dla maszyn, które fizycznie kontrolujesz."},
    {381, "Auto-poświadczenie bez nadzoru UZBROJONE — to pudełko startuje jako ty"},
    {382, "Auto-poświadczenie bez nadzoru rozbrojone"},
    {383, "Nie udało się zmienić wpisu autostartu: {}"},
    {384, "Powiernicy"},
    {385, "Bądź powiernikiem dla innych"},
    {386,
     "Jedno pole celowo: powiernicy nigdy nie wiedzą, czyje odzyskiwanie trzymają, a właściciele "
     "nigdy nie wiedzą, którzy znajomi trzymają ich. Nikogo nie da się przycisnąć o imię, którego "
     "nigdy nie dostał, a zmowa wymaga najpierw zgadnięcia, z kim się zmawiać."},
    {387, "Cztery działania, ułożone według tego, ile niszczą. Kolor jest ostrzeżeniem."},
    {388,
     "Na tym urządzeniu nic nie jest poświadczone, więc jest jedno działanie: wymaż. Kolor jest "
     "ostrzeżeniem."},
    {389,
     "Usuwa wszystko, co qorvat trzyma na tym urządzeniu: zapieczętowany sejf, powiązanie "
     "tożsamości i log. Niczego tu nie da się odczytać bez uchwytu, więc to wyjście dla "
     "urządzenia, które było czyjeś, albo dla uchwytu, którego nikt już nie wpisze. Tu "
     "nieodwracalne; historia tożsamości żyje dalej na jej innych urządzeniach, a ten sprzęt "
     "pozostaje na liście tamtej floty, dopóki któreś z nich go nie usunie. Potem wpisz uchwyt, "
     "by zacząć od nowa."},
    {390,
     "Blokuje to urządzenie, dopóki ponownie nie wpiszesz swojego handle. W pełni odwracalne — "
     "nic nie jest usuwane, nic się nie zmienia dla twojej floty."},
    {391,
     "Niszczy skarbiec i cofa poświadczenie tego urządzenia — tu nieodwracalne; twoja tożsamość "
     "i historia żyją dalej na twoich innych urządzeniach. ZOSTAJE ono w twojej flocie i "
     "pozostaje twoje: wpisz swój handle, by zacząć na nim od zera. Żeby zamiast tego przekazać "
     "sprzęt, użyj Zwolnij."},
    {392,
     "Wylogowuje, wymazuje i usuwa to urządzenie z twojej floty, zwalniając sprzęt dla "
     "następnego właściciela — będzie mógł uczynić go swoim. Inne twoje urządzenie zatwierdza, a "
     "to zatwierdzenie kończy przekazanie. Właściwy sposób, by sprzedać albo oddać urządzenie."},
    {393, "Motyw"},
    {394, "Ciemna ramka"},
    {395, "Jasna ramka"},
    {396, "Kolory rozmówców (tymczasowe → percepcyjne L≈50%)"},
    {397, "Powiększenie / rozmiar tekstu"},
    {398, "Kalibracja kolorów (panel Androida)"},
    {399, "Powiadomienia"},
};

}  // namespace qorvat::text::translations::polish
