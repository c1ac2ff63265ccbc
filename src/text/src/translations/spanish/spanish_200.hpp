/*
 * Gives the Spanish wording for a run of interface texts as compile-time pairs of key and text: a
 * device leaving the fleet, the contact page, atoms and molecules, erasing history, and the first
 * steps of adding a device. There is no logic here, only data that fills one constant array. Many
 * texts are templates whose {} slots take names, counts or times. The array name carries no
 * language, and the Swahili table uses the same name for its own entries, so the spanish namespace
 * is what keeps the two apart.
 */
#pragma once
// Spanish interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::spanish {

// Slots are unnumbered, so word order matters: 285 reads "ofreciste a {} un enlace a {}", person
// first and molecule second, and turning the sentence round would swap the names. Swahili reorders
// key 239 and needs an ArgOrder for it. Adjacent literals join with nothing between them, so each
// piece keeps its trailing space; without it 201 would read "laspalabras". Some texts quote
// labels: 272 and 276 name the button of 284, 280 that of 252, and 207 and 208 that of 350, so
// reword them together. Numbers 218, 241, 242 and 262 have no entry. 260 and 266 share a wording
// but stay separate keys.
inline constexpr Entry kEntries200[] = {
    {200, "Palabras de aprobación: {}"},
    {201,
     "Esperando la aprobación de otro de tus dispositivos (Ajustes → Flota). Te pedirá las "
     "palabras de arriba."},
    {202, "quiere salir — se va a un DUEÑO NUEVO (aprobar también libera el hardware)"},
    {203, "quiere salir — te quedas con el hardware (la marca sigue siendo tuya)"},
    {204, "Escribe las palabras que muestra el dispositivo que se va:"},
    {205, "Esas palabras no coinciden con la pantalla del dispositivo que se va."},
    {206, "{} quedó desvinculado y el hardware liberado — listo para su nuevo dueño."},
    {207,
     "{} quedó desvinculado, pero la liberación no se publicó — usa Liberar en su fila retirada "
     "para reintentar."},
    {208,
     "Este hardware sigue marcado para su dueño anterior. Puede liberarlo desde su página Flota "
     "(Liberar), o cerrando su sesión como “dueño nuevo”."},
    {209, "copiado"},
    {210, "reenviar"},
    {211, "traer"},
    {212, "guardar"},
    {213, "exportar"},
    {214, "exportando la onda…"},
    {215, "descartar"},
    {216, "al palomar"},
    {217, "{}{} · {}{}"},
    {219, "▶︎ reproducir"},
    {220, "eliminar"},
    {221, "eliminando…"},
    {222, "detener"},
    {223, "tu propia conversación de notas para ti"},
    {224, "nombre: aún no compartido"},
    {225, "nombre: “{}” (su nombre publicado)"},
    {226, "avatar: aún no compartido"},
    {227, "avatar: compartido contigo"},
    {228, "sin ceremonia, sin cadena — las filas viajan con la clave de tu flota"},
    {229, "⚠ este nombre fue reclamado por otra persona — se muestra a un desconocido"},
    {230, "identidad terminada por su dueño"},
    {231, "identidad aún no plegada (el primer contacto aún se está asentando)"},
    {232, "Lo que comparte contigo"},
    {233, "historial: completo en este dispositivo"},
    {234, "historial: aún sincronizando"},
    {235, "historial: inactivo (sin barrido en esta sesión)"},
    {236, "sin cadena — entregado por definición"},
    {237, "cadena tejida — asegurada de extremo a extremo"},
    {238, "siempre localizable (eres tú)"},
    {239, "{} {} · {} enviados · {} recibidos"},
    {240, "estas filas deberían coincidir en cada uno de tus dispositivos"},
    {243, "un dispositivo de la flota sale por su propia petición — mira Ajustes → Flota"},
    {244, "Echar"},
    {245, "Enlazar a una molécula"},
    {246, "Amigos"},
    {247, "Átomos"},
    {248, "Moléculas"},
    {249, "átomo"},
    {250, "¡Crea una molécula!"},
    {251, "Elige a quién enlazar. En cuanto se enlace, este átomo es una molécula."},
    {252, "Átomo nuevo"},
    {253, "Título del átomo"},
    {254, "Lo encontré"},
    {255, "Los recién llegados ven todo"},
    {256, "Los recién llegados ven desde que se enlazan"},
    {257, "enlazando…"},
    {258, "poniéndose al día…"},
    {259, "saliste"},
    {260, "Pendiente…"},
    {261, "Los mensajes de molécula llegan en la próxima versión"},
    {263, "Miembros"},
    {264, "enlazado"},
    {265, "salió"},
    {266, "Pendiente…"},
    {267, "tú"},
    {268, "era {}"},
    {269, "Silenciar"},
    {270, "Salir"},
    {271,
     "Salir publica tu salida firmada; los demás crean una clave nueva que no tendrás. Tu copia "
     "del historial sigue legible aquí."},
    {272,
     "A quien elijas se le ofrece un enlace a través de tu conversación con esa persona; se "
     "enlaza tocando Enlazar."},
    {273, "Todas las personas que conoces ya están enlazadas aquí."},
    {274, "Saliste de esta molécula."},
    {275, "Átomos y moléculas"},
    {276,
     "Solo puedes crear un átomo: una conversación contigo solo dentro, con nombre o sin él. Tus "
     "notas son uno. La mayoría de los tuyos pueden quedarse así.\n"
     "Enlazar a una segunda persona lo convierte en una molécula. Es lo mismo con otra cuenta, "
     "como el hidrógeno se vuelve H₂. Nadie es su dueño: quien la fundó es solo su primer átomo.\n"
     "Te enlazas a través de alguien que ya está dentro. Un miembro te ofrece un enlace a través "
     "de la conversación que ya tienes con esa persona, y te enlazas tocando Enlazar. Nadie puede "
     "enlazarte a nada.\n"
     "Cualquiera que esté enlazado puede traer a cualquiera que conozca. Nadie puede quitar a "
     "nadie salvo a sí mismo. Si alguien no es bienvenido, los demás fundan un átomo nuevo y se "
     "enlazan a ese.\n"
     "El título es una etiqueta que todos comparten y cualquiera puede cambiar. La identidad real "
     "es un número aleatorio creado al fundarla, así que un título nunca se puede acaparar, vender "
     "ni robar.\n"
     "Cada mensaje se cifra una vez y se envía a cada miembro. Salir publica tu salida firmada; "
     "los demás crean una clave nueva que no tendrás, y tu copia del historial sigue legible para "
     "ti. Una molécula existe mientras alguien siga en ella.\n"
     "El historial anterior a tu llegada no se comparte, salvo que el átomo se fundara así."},
    {277, "Átomos que fundaste"},
    {278, "Lo que pueden ver los recién llegados, fijado al fundar un átomo."},
    {279, "Tus átomos y moléculas"},
    {280, "Aún no hay átomos. Toca Átomo nuevo en la pantalla de contactos."},
    {281, "{} te ofrece un enlace a {} · {}"},
    {282, "enlazado a {}"},
    {283, "oferta de enlace caducada"},
    {284, "Enlazar"},
    {285, "ofreciste a {} un enlace a {} · esperando"},
    {286, "ofreciste a {} un enlace a {} · enlazado"},
    {287, "lo quita de cada dispositivo de TU flota"},
    {288, "no se le avisa — sus registros siguen siendo suyos (ostracismo, no borrado)"},
    {289, "Borrar ondas"},
    {290, "Borrar historial"},
    {291,
     "lo oculta en cada dispositivo tuyo y descarta las grabaciones — su copia sigue siendo "
     "suya"},
    {292, "Agregar un dispositivo"},
    {293, "Confirma solo cuando el dispositivo nuevo muestre que está dentro"},
    {294, "o toca el dispositivo cercano que pide unirse:"},
    {295, "Sí, está en verde — terminar"},
    {296, "toca el orbe para cancelar"},
    {297, "{}   · cerca"},
    {298, "Escribe las palabras que muestra el dispositivo nuevo"},
    {299, "'{}' no es una de las palabras"},
};

}  // namespace qorvat::text::translations::spanish
