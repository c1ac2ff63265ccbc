/*
 * Supplies the Spanish texts for finishing the adding of a device, for the fleet list with its
 * connection states, and for the security page with its lock, revoke, wipe and release actions,
 * followed by startup, custodian and appearance settings. Everything is constant data in one
 * array, and each entry names its own key. Several texts form sets that describe one situation
 * from different sides, such as a button label, its explanation, the reason it is unavailable and
 * the message after it succeeds or fails. A change of term in one member of a set therefore has to
 * be carried through the others.
 */
#pragma once
// Spanish interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::spanish {

// The legend in 330 repeats the labels of 326 to 329, so a renamed connection type must change in
// both. 365 names the button of 367, and 391 that of 368. Some entries are alternatives: 387 heads
// the list of actions, while 388 replaces it when nothing is attested; 391 explains wiping an
// attested device and 389 one without a usable identity; 377 asks for the handle to arm, 378 to
// disarm. In 348 the second slot follows the full stop directly, so its filler must bring its own
// leading space or be empty. 319 to 321 stay in English, as they do in Swahili.
inline constexpr Entry kEntries300[] = {
    {300, "Esperando el dispositivo nuevo… debería estar mostrando sus palabras"},
    {301, "{} dispositivos piden unirse — escribe las palabras del que tienes en la mano"},
    {302, "'{}' no coincide con ningún dispositivo que pida unirse"},
    {303, "comprobando {}…"},
    {304, "comprobando… ({} dispositivos)"},
    {305, "Las palabras coinciden — agregando…"},
    {306, "Terminando…"},
    {307, "Preparando…"},
    {308,
     "Este dispositivo aún no tiene la clave de la flota — hazlo desde otro de tus "
     "dispositivos."},
    {309, "La clave de este dispositivo aún no está lista — inténtalo de nuevo en un momento."},
    {310, "{} vinculado — ¿se puso en verde?"},
    {311, "Agregando {}…"},
    {312, "Dispositivo agregado √"},
    {313, "Error: {}"},
    {314, "Agrega este dispositivo desde uno que ya sea tuyo:"},
    {315, "Falló la unión: {}"},
    {316, "falló la solicitud: {}"},
    {317, "Tus dispositivos"},
    {318, "Toca un nombre para copiar su clave."},
    {319, "Signatures: fleet floor {} — {} of {} devices declared the full basket"},
    {320, "signs with {}"},
    {321, "locked out on the chain"},
    {322, "este dispositivo"},
    {323, "retirado — sigue siendo tuyo"},
    {324, "revocado"},
    {325, "en línea"},
    {326, "LAN"},
    {327, "WAN"},
    {328, "Directo"},
    {329, "Retransmisión"},
    {330, "verde LAN · azul Directo · ámbar WAN · gris Retransmisión"},
    {331, "desconectado"},
    {332, "en línea · {}"},
    {333, "{} · enlace seguro pendiente"},
    {334, "un dispositivo"},
    {335, "se encontró {} cerca"},
    {336, "{} pide salir de tu flota — apruébalo en Ajustes → Flota."},
    {337, "{} salió de la flota."},
    {338, "No se pudo publicar la salida — revisa la conexión y reintenta."},
    {339,
     "Este es el último dispositivo de tu identidad — no puede salir. Agrega otro dispositivo "
     "primero y luego retira este."},
    {340, "No hay ninguna identidad atestada que quitar."},
    {341, "Salida solicitada — apruébala desde otro de tus dispositivos (Ajustes → Flota)."},
    {342, "No se pudo crear la petición de salida — reintenta."},
    {343, "{} liberado — ahora puede unirse a una identidad nueva."},
    {344, "No se pudo liberar — revisa la conexión y reintenta."},
    {345, "{} restituido — puede volver a la flota en su próxima atestación."},
    {346, "{} revocado — ya no puede actuar en esta flota."},
    {347, "Escribe tu handle para confirmar la restitución de {}."},
    {348, "Escribe tu handle para confirmar la revocación de {}.{}"},
    {349, "Se copió {}"},
    {350, "Liberar"},
    {351, "Puente"},
    {352, "Aprobar salida"},
    {353, "Restituir"},
    {354, "Revocar"},
    {355,
     "Tu historial de mensajes solo vive en este dispositivo — agrega un dispositivo para "
     "replicarlo."},
    {356,
     "Solo un dispositivo puede pedir salir — y su hardware sigue siendo tuyo hasta que lo "
     "liberes."},
    {357, "Agregar dispositivo"},
    {358, "Renombrar"},
    {359, "Bloquear"},
    {360, "Matar"},
    {361,
     "Suelta tu identidad y cierra qorvat al instante, un toque, sin confirmación. Nada se "
     "elimina: vuelve a abrir qorvat y escribe tu handle para regresar."},
    {362, "Revocar"},
    {363,
     "Impide que este dispositivo actúe como tú: tu flota lo rechaza, la clave de la flota rota "
     "y lo deja fuera, y queda a oscuras — ni siquiera un borrado y una nueva atestación lo traerán de "
     "vuelta. Aquí no se elimina nada, y sigue en la cadena de tu flota. Restitúyelo desde otro de "
     "tus dispositivos. Úsalo para el cajón, o cuando el hardware ya no esté en tus manos."},
    {364,
     "Necesita otro de tus dispositivos. Revocar se deshace desde un dispositivo DISTINTO — un "
     "dispositivo revocado nunca puede restituirse a sí mismo — así que en una flota de uno "
     "acabaría con tu identidad. Agrega un dispositivo y esto se activa."},
    {365,
     "Necesita otro de tus dispositivos. Salir de tu flota requiere que un segundo dispositivo lo "
     "apruebe, y tu identidad tiene que vivir en algún sitio — así que el último dispositivo no "
     "puede cerrar su propia sesión. Usa Borrar todo para limpiar este dispositivo, o agrega antes "
     "un dispositivo para traspasar este."},
    {366,
     "Agrega otro dispositivo primero — solo otro de tus dispositivos puede restituir este."},
    {367, "Borrar todo"},
    {368, "Liberar"},
    {369, "Seguridad: fuerte   ·   Recuperación: sin configurar"},
    {370, "Cargar al iniciar"},
    {371,
     "Inicia qorvat en segundo plano al iniciar sesión y lo mantiene en marcha cuando se cierra la "
     "ventana (visible en la lista de inicio de tu sistema). Combínalo con auto-atestar más abajo "
     "y un reinicio vuelve localizable sin escribir nada."},
    {372, "Puente a prueba de balas (línea de vida sin ventana)"},
    {373,
     "Mantiene un qorvat sin ventana en marcha en esta máquina en todo momento: tus mensajes "
     "siguen llegando y replicándose aquí, el historial sigue servido a tu flota y a tus amigos, y "
     "el puente sigue localizable — una copia de respaldo permanente de tu identidad si se pierde "
     "otro dispositivo. Si la app o toda la sesión del escritorio muere, vuelve en segundos, "
     "atestado de nuevo sin escribir nada (como el modo desatendido). Una ventana que abras "
     "siempre toma el relevo sin cortes."},
    {374, "No se pudo cambiar el servicio de línea de vida: {}"},
    {375, "⚠ Auto-atestar al reiniciar (desatendido)"},
    {376, "Auto-atestar al reiniciar (desatendido)"},
    {377,
     "Vuelve a escribir tu handle para ARMAR. Después de esto, el equipo se convierte en ti en "
     "cada reinicio sin escribir nada."},
    {378, "Vuelve a escribir tu handle para desarmar:"},
    {379, "El handle no coincidió — inténtalo de nuevo."},
    {380,
     "Después de esto, un reinicio retoma tu identidad sin escribir nada — quien arranque este "
     "equipo eres tú. Pensado para máquinas que controlas físicamente."},
    {381, "Auto-atestar desatendido ARMADO — este equipo se reinicia como tú"},
    {382, "Auto-atestar desatendido desarmado"},
    {383, "No se pudo cambiar el elemento de inicio: {}"},
    {384, "Custodios"},
    {385, "Sé custodio de otros"},
    {386,
     "Una sola casilla a propósito: los custodios nunca saben de quién es la recuperación que "
     "guardan, y los dueños nunca saben qué amigos guardan la suya. Nadie puede ser presionado por "
     "un nombre que nunca recibió, y confabularse exige primero adivinar con quién."},
    {387, "Cuatro acciones, ordenadas por cuánto destruyen. El color es la advertencia."},
    {388,
     "No hay nada atestado en este dispositivo, así que hay una sola acción: borrar todo. El color "
     "es la advertencia."},
    {389,
     "Elimina todo lo que qorvat guarda en este dispositivo: la bóveda sellada, el vínculo de "
     "identidad y el registro. Nada de esto se puede leer sin su handle, así que esta es la salida "
     "para un dispositivo que era de otra persona, o para un handle que nadie volverá a escribir. "
     "Irreversible aquí; el historial de la identidad sigue vivo a través de sus otros "
     "dispositivos, y este hardware sigue en la lista de esa flota hasta que uno de esos "
     "dispositivos lo quite. Después, escribe un handle para empezar de cero."},
    {390,
     "Bloquea este dispositivo hasta que vuelvas a escribir tu handle. Totalmente reversible — "
     "nada se elimina, nada cambia para tu flota."},
    {391,
     "Destruye la bóveda y desatesta este dispositivo — irreversible aquí; tu identidad y tu "
     "historial siguen vivos a través de tus otros dispositivos. SIGUE en tu flota y sigue siendo "
     "tuyo: escribe tu handle para empezarlo de nuevo vacío. Para traspasar el hardware, usa "
     "Liberar."},
    {392,
     "Cierra la sesión, borra todo y quita este dispositivo de tu flota, liberando el hardware "
     "para quien lo reciba después — podrá hacerlo suyo. Otro de tus dispositivos lo aprueba, y "
     "esa aprobación completa el traspaso. La forma correcta de vender o regalar un "
     "dispositivo."},
    {393, "Tema"},
    {394, "Marco oscuro"},
    {395, "Marco claro"},
    {396, "Colores de cada persona"},
    {397, "Zoom / tamaño del texto"},
    {398, "Calibración de color (panel Android)"},
    {399, "Notificaciones"},
};

}  // namespace qorvat::text::translations::spanish
