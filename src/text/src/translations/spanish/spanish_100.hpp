/*
 * Supplies the second hundred of the Spanish table: short labels for conversations and message
 * states, and the long lessons that explain the interface's way of counting. spanish.cpp includes
 * it, checks the array together with the other hundreds while compiling, then merges them into one
 * table, so an edit here takes effect through that build and needs no other registration. The
 * array is inline and constexpr, which lets a header define it for several source files without
 * duplicate definitions. Its name is shared with the Russian hundred and kept separate by the
 * namespace.
 */
#pragma once
// Spanish interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::spanish {

// The lessons hold worked numbers that a rewording must keep true. Key 114 sets the digits: Zil 0,
// Zila 1, Zilor 2, Ter 3, and twelve doublings make "Zila Zil". In 108, a high digit Ter means 36
// to 47 doublings of a hydrogen oscillation, at about 1.42 GHz from 48 seconds to 2.3 days, hence
// "un par de días". In 122, backers of 1, 3 and 7 read 1, 2 and 3, as each count plus one is 2, 4
// and 8. In 162, 3C is 60, E10 is 3600 and 800000 is 8388608 bits. Keys 161 and 173 are also
// listed in kKeptInEnglish.
inline constexpr Entry kEntries100[] = {
    {100,
     "mensaje NO guardado — el almacenamiento rechazó la escritura; queda atenuado hasta que un "
     "reenvío lo guarde"},
    {101, "el límite de adjuntos es {} MB"},
    {102, "hace {}d"},
    {103, "hace {}h"},
    {104, "hace {}m"},
    {105, "hace {}s"},
    {106, "hace {}"},
    {107, "antigüedad"},
    {108,
     "Las edades cuentan duplicaciones de una oscilación de la línea del hidrógeno, el propio "
     "tictac del reloj. Cada fila está el doble de lejos en el pasado que la de arriba, y todo el "
     "tiempo cabe en dos dígitos. Un segundo es un hito de esta escalera, no su unidad; el dígito "
     "alto te dice el régimen — Zilor es menos de un minuto, Ter llega hasta un par de días, Tera "
     "va de días a décadas."},
    {110, "tamaño"},
    {111,
     "Los tamaños cuentan duplicaciones de un solo bit, así que un byte es Ter y cada diez pasos "
     "son mil veces más. Un mismo número, sin unidad."},
    {113, "un número para cuánto"},
    {114,
     "Todo lo que se mide — un tamaño, una edad, una velocidad, una longitud, un número de "
     "personas — se muestra como un solo número: cuántas veces se ha duplicado su unidad. Una "
     "unidad se lee Zil, dos Zila, cuatro Zilor, ocho Ter, una docena de duplicaciones Zila "
     "Zil. No hay palabra de unidad, porque los dígitos dicen en qué escala están, y la escala "
     "dice qué es uno.\n"
     "Reducir a la mitad y duplicar es el único paso que la gente siente, así que contar "
     "duplicaciones es la escala en la que una persona ya está. De un susurro a un motor a "
     "reacción, de un píxel a un póster, de un segundo a la edad del universo: dos dígitos cada "
     "uno. Un logaritmo no es más que eso — contar duplicaciones en vez de contar cosas.\n"
     "La lectura es el suelo, igual que una persona de uno setenta y nueve no dice que mide uno "
     "ochenta. Zil significa al menos una unidad y menos de dos; Ter significa al menos ocho y "
     "menos de dieciséis. La nada no tiene número de duplicaciones, así que una edad de nada se "
     "lee ahora y un tamaño de nada se lee vacío, con palabras.\n"
     "Dos formas, y solo dos. Cuánto es esta escala. Cuánto DE UN TODO es un punto de fracción y "
     "los dígitos que lo siguen: ·Lun es una mitad, y el punto elevado es lo que te lo dice. Los "
     "números que nombran en vez de medir — una versión, una era, el día de un mes — no son "
     "ninguna de las dos, y se quedan en dígitos simples."},
    {115, "qué es uno"},
    {116,
     "Cada escala cuenta duplicaciones de una cosa física, y todas salen de un solo átomo: el "
     "hidrógeno 1, un protón y un electrón, lo más común del universo. Su línea hiperfina es el "
     "reloj de qorvat.\n"
     "El tiempo cuenta sus oscilaciones, y un segundo es una cantidad enorme de ellas — una "
     "cuenta, así que se lee como un número de duplicaciones igual que todo lo demás aquí. La "
     "longitud cuenta su longitud de onda, la distancia que recorre la luz en una oscilación, "
     "unas dos manos. La ida y vuelta de un enlace es un tiempo como cualquier otro. El tamaño "
     "cuenta un bit, la única unidad que no es del átomo ni necesita átomo: la información es "
     "algo propio.\n"
     "Cada unidad está en el propio átomo, sin desplazamiento en ninguna parte. Cada escala con "
     "signo lleva su flecha: ↑ para las duplicaciones por encima de la unidad, ↓ para las mitades "
     "por debajo, así que en la escala de longitud una persona es ↑Ter y una moneda ↓Tera. Una "
     "edad o un tamaño no tienen nada por debajo de uno, así que no llevan flecha."},
    {117, "calificaciones, no una puntuación"},
    {118,
     "Una puntuación es un solo número que sube, y gana quien tiene más. Esto no es eso, y no "
     "puede convertirse en eso sin que se note.\n"
     "Lo que tienes es un conjunto de calificaciones. Cada una trata de una sola afirmación, la da "
     "una sola persona que aceptó darla, y queda unida a ambas. Nada se gasta, nada se transfiere, "
     "y nadie es dueño de tus calificaciones salvo las personas que las dieron."},
    {119, "qué es una calificación"},
    {120,
     "Una calificación es un número de duplicaciones: cuántas veces los elogios pesan más que los "
     "reproches, de las personas que los dieron. ↑Zil es empate, o todavía nada. ↑Zila es dos a "
     "uno, ↑Zilor cuatro a uno, ↑Ter ocho a uno. La flecha siempre está: ↓Zila son reproches que "
     "pesan más que los elogios dos a uno. El volumen no puede comprar una duplicación; solo más "
     "personas pueden.\n"
     "Trata de una sola cosa, y ese es el punto, no una limitación. La misma ingeniera puede tener "
     "una calificación alta en una cuestión de protocolos y baja en el suflé, y el cocinero al "
     "revés, y cada una de esas calificaciones es correcta. Una calificación que intentara abarcar "
     "a una persona entera no sería cierta sobre nada."},
    {121, "cómo se llena una calificación"},
    {122,
     "Una calificación impecable es su propia prueba: una persona que la avala se lee ↑Zila, tres "
     "↑Zilor, siete ↑Ter, una gruesa ↑Luna·Zilor. Cada duplicación de las personas que la "
     "respaldan suma uno. La distancia hasta la perfección es ese mismo número con la flecha hacia "
     "abajo — el recíproco — así que la perfección queda por encima de la escala, como la luz en "
     "la escala de velocidad, y nadie llega. Una calificación nunca se termina, y la última "
     "duplicación cuesta tantas personas como todas las anteriores.\n"
     "Un reproche reduce las probabilidades a la mitad, así que el primero cuesta una duplicación "
     "seas quien seas. El segundo cuesta ·Luna, el tercero ·Ter, luego ·Zilor, ·Zila, y después "
     "nada que se vea: la misma regla que sumar tamaños, al revés. Por eso un reproche es un "
     "rasguño en una calificación con una multitud detrás, y la mitad del prestigio de una con "
     "cuatro personas detrás.\n"
     "Junto a cada calificación está lo que la respalda: el número de duplicaciones de todos los "
     "que opinaron, a favor o en contra. Los dos coinciden solo cuando el historial es impecable, "
     "así que ↑Zila·Ter junto a Zilor·Luna dice un reproche en cuatro reseñas sin una palabra. "
     "Las filas de abajo son dos restaurantes, uno con una multitud de veinte mil detrás y otro "
     "con cuatro personas."},
    {124, "por qué no hay total"},
    {125,
     "Las calificaciones no se suman, porque no son medidas de lo mismo. Notas altas por trabajo "
     "de protocolos y notas bajas por cocina no promedian una persona — el promedio mentiría sobre "
     "ambas mitades.\n"
     "Así que no hay total, ni rango, ni clasificación. Hay un conjunto, y el conjunto es la "
     "reputación. Cualquier cosa que lo redujera a un solo número volvería a ser una puntuación, "
     "se llamara como se llamara."},
    {126, "qué la respalda"},
    {127,
     "Lo que respalda una calificación se cuenta en duplicaciones de personas distintas, a lo "
     "largo de cuánto tiempo.\n"
     "Distintas es lo que el volumen no puede comprar. Una persona es una sola prueba por muchos "
     "mensajes que envíe, así que la amplitud necesita otras personas, y otras personas tienen que "
     "estar de acuerdo. La duración no se puede apurar en absoluto. Puedes enviar mil mensajes en "
     "un día; no puedes haber conocido a dos docenas de personas durante cinco años en un día."},
    {128, "longitud"},
    {129,
     "Las longitudes cuentan duplicaciones de la longitud de onda de la línea del hidrógeno, que "
     "es lo que la luz recorre en una oscilación Orven. La flecha dice de qué lado: ↑ duplicaciones "
     "por encima, ↓ mitades por debajo."},
    {131, "Las longitudes son la cuenta de milímetros en hexadecimal, lineal."},
    {132, "ahora"},
    {133, "vacío"},
    {159,
     "Todo lo que se mide en esta base es un número: cuántas veces se ha duplicado su unidad, "
     "escrito en dígitos duodecimales. Lo que sigue es la lección completa, de los doce dígitos a "
     "las estrellas."},
    {160, "los dígitos"},
    {161, "hexadecimal"},
    {162,
     "Este es para programadores. Cada número es lo que guarda la máquina: las edades son la "
     "cuenta simple de segundos, los tamaños la cuenta simple de bits, ambos en base dieciséis sin "
     "escala — un minuto es 3C, una hora E10, un megabyte 800000."},
    {163, "Las edades son la cuenta de segundos en hexadecimal, lineal."},
    {165, "Los tamaños son la cuenta de bits en hexadecimal, lineal."},
    {167, "última onda — enlace {} · pérdida {} de {} · búfer {}"},
    {168, "todavía no hubo ondas en esta sesión"},
    {169, "Conversación"},
    {170, "‹ Contactos"},
    {171, "nombre reclamado por alguien nuevo — NO es esa persona"},
    {172, "identidad terminada — conversación congelada"},
    {173, "CLUTCH: {}"},
    {175, "asegurado"},
    {176, "☎ {} está saludando"},
    {177, "☎ en una onda — {}"},
    {178, "☎ ¿conservar esta grabación?"},
    {179, " ⚠ sin ruta directa"},
    {180, "enviado · {} · {}"},
    {181, "recibido · {}"},
    {182, "entregado"},
    {183, "replicado"},
    {184, "enviando"},
    {185, " · recuperado"},
    {186, " · editado"},
    {187, "antes · {}: {}"},
    {188, " · blob entregado"},
    {189, " · enviando blob"},
    {190, " · no está en este dispositivo"},
    {192, " · {} de su parte"},
    {193, " · {} de tu parte"},
    {194, "responder"},
    {195, "editar"},
    {196, "copiar"},
    {197, "¿Abrir este enlace?"},
    {198, "Abrir"},
    {199, "⚠ la dirección contiene caracteres no ASCII"},
};

}  // namespace qorvat::text::translations::spanish
