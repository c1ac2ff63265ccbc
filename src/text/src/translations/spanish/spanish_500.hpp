/*
 * Provides the Spanish texts for the profile fields, recordings and attachments, the bridge shell,
 * the about and numerals pages, and the state of the main and mirror files. Unlike a plain list of
 * literals, it also builds on the English parts: the maker's word comes from a shared constant,
 * used alone in one entry and inside a sentence in another. That sentence is joined at compile
 * time and must be declared before the array that refers to it. The remaining entries are
 * literals, some of them long passages whose paragraphs are split by newline characters within the
 * text.
 */
#pragma once
// Spanish interface texts, keys 500 to 627.

#include "../../ui_text_english_parts.hpp"
#include "translations/frame.hpp"

namespace qorvat::text::translations::spanish {

// The literals carry the spaces around the maker's word, one at the end of the first and one at
// the start of the last, so a maker's word of "X" is meant to read "conoce más sobre X en". Drop
// either space and the words run together. The sentence stops at "en" on purpose of its grammar:
// it needs something named after it. Being a named constant at namespace scope, the joined text
// lives for the whole program, which a temporary built inside entry 604 would not.
inline constexpr auto kLearnMore = english::join("conoce más sobre ", english::kMakerWord, " en");

// Keys run from 505 to 583 and from 595 to 638. Shell texts carry their own line breaks: 581
// filled with "ok" and 2 gives "ok", then "[exit 2]" on the next line, while 599 and 600 open with
// a newline to start below earlier output. In 551 the last two slots touch, so any separator must
// come from the second value. In 620 the octal escapes \020 to \033 are the twelve codes 16 to 27,
// shown as the duodecimal digits; an editor that strips control codes would lose them if typed
// raw. 628 and 629 list the same five counts in the same order.
inline constexpr Entry kEntries500[] = {
    {505, "Nota opcional"},
    {506, "Agregar un campo propio"},
    {507, "Identidad"},
    {508, "Tu handle ES tu identidad — no tienes que configurar nada de esto."},
    {509, "Cambiar avatar…"},
    {510, "Arrastra y suelta una imagen en la ventana de Qorvat"},
    {511, "Perfil guardado √"},
    {512, "Sin cambios"},
    {513, "Ese campo ya existe"},
    {514, "Se agregó “{}”"},
    {515, "Nombre"},
    {516, "Contacto"},
    {517, "Lugar"},
    {518, "Personal"},
    {519, "Trabajo"},
    {520, "Sensible"},
    {521,
     "marca = compartido con todos los amigos\n"
     "ajústalo por amigo en su página"},
    {522, "Personalizado"},
    {523, "Nombre preferido"},
    {524, "Nombre de pila"},
    {525, "Segundo nombre"},
    {526, "Apellido"},
    {527, "Apodo"},
    {528, "Prefijo"},
    {529, "Sufijo"},
    {530, "Apellido de soltera"},
    {531, "Pronunciación"},
    {532, "Correo electrónico"},
    {533, "Teléfono"},
    {534, "Sitio web"},
    {535, "Otra mensajería"},
    {536, "Dirección"},
    {537, "Lat / lon"},
    {538, "Zona horaria"},
    {539, "Fecha de nacimiento"},
    {540, "Pronombres"},
    {541, "Género"},
    {542, "Idiomas"},
    {543, "Biografía breve"},
    {544, "Organización"},
    {545, "Cargo"},
    {546, "Documento nacional / SSN"},
    {547, "Pasaporte"},
    {548, "Licencia de conducir"},
    {549, "Número fiscal"},
    {550, "Contacto de emergencia"},
    {551, "▶︎ grabación · {}{}"},
    {552, "■ reproduciendo · {}%"},
    {553, "{}{} · {}{}"},
    {554, "Abrir"},
    {555, "‹ Atrás"},
    {556, "decodificando…"},
    {557, "{} · {} · pérdida {} de {} · búfer {}"},
    {558, "demasiado grande para leerlo aquí — se guardó en su lugar"},
    {559, "suelta un archivo en la conversación para enviarlo"},
    {560, "falló la inspección: {}"},
    {561, "reescribiendo en la bóveda…"},
    {562, "reenviado por la cadena"},
    {563, "reenviado a través de la flota (no hay cadena en este dispositivo)"},
    {564, "trayendo de tus dispositivos…"},
    {565, "no se puede reproducir ahora (¿hay una onda activa?)"},
    {566, "conservando la grabación…"},
    {567, "{} / {}"},
    {568, "Todo"},
    {569, "ondas"},
    {570, "texto"},
    {571, "guardado → {}"},
    {572, "no se pudo guardar — mira el registro"},
    {573,
     "no se puede completar\n"
     "responde con otra identidad; quítalo y vuelve a agregarlo"},
    {574, "otro dispositivo"},
    {575,
     "asegurado en {}\n"
     "sincronizando a este dispositivo…"},
    {576, "asegurando en {}…"},
    {577,
     "asegurado en otro de tus dispositivos\n"
     "sincronizando a este…"},
    {578, "… ({} bytes anteriores en el host)\n{}"},
    {579, "(el shell del puente no pudo arrancar: {})"},
    {580, "(sin salida, exit {})"},
    {581, "{}\n[exit {}]"},
    {582, "(el shell murió: {} — sesión nueva con el próximo comando)"},
    {583, "(el archivo soltado no pudo aterrizar en {})"},
    {595, "…(salida anterior descartada)\n{}"},
    {596, "Ese dispositivo aún no está enlazado como hermano."},
    {597, "el shell terminó"},
    {598,
     "…(stop recibido — aquí no se está ejecutando nada; si había un comando en curso, este host "
     "se reinició y su flujo se perdió)"},
    {599,
     "\n"
     "…(sin respuesta a Stop — prompt liberado; puede que el comando siga ejecutándose en el "
     "host)"},
    {600,
     "\n"
     "…(flujo perdido — el host se desconectó a mitad del comando; puede que siga ejecutándose "
     "allí. Vuelve a abrir el puente para una sesión nueva.)"},
    {601, "…(comando no entregable — el host nunca lo confirmó; prompt liberado)"},
    {602, "killswitch listo"},
    {603, english::kMakerWord},
    {604, english::joined(kLearnMore)},
    {605,
     "Qorvat no tiene cuentas ni contraseñas. Tu handle es la llave: lo escribes para demostrar "
     "quién eres, y nunca se guarda ni se envía a ningún sitio.\n"
     "No hay servidores de mensajes. Los mensajes viajan entre los dispositivos de una "
     "conversación y no aterrizan en ningún otro lugar, así que no existe una tercera copia de "
     "nada.\n"
     "Eso hace que borrar sea real. Cuando dos personas acuerdan borrar una conversación, "
     "desaparece como desaparece una conversación hablada. Borrar a solas es visible para la otra "
     "persona, así que el acuerdo y la traición siempre se ven distintos."},
    {606, "consentimiento"},
    {607,
     "Todo en Qorvat es consentido. Una amistad empieza con dos firmas y termina con dos. Un "
     "dispositivo se une a tu flota solo cuando ambos lados lo aprueban.\n"
     "No hay expulsión, ni retirada, ni administrador. Nada le pasa a tu identidad sin que tu "
     "propia clave lo firme."},
    {608, "TOKEN"},
    {609,
     "TOKEN es la recuperación a través de personas en las que confías. Pierde todos tus "
     "dispositivos y los custodios que elegiste pueden traerte de vuelta.\n"
     "Ningún custodio sabe nunca de quién es la recuperación que guarda, y ningún dueño sabe qué "
     "amigos guardan la suya. Un nombre que nadie tiene no se le puede exigir a nadie, y a los "
     "custodios que no pueden encontrarse les cuesta mucho más combinarse."},
    {610, "onda + haz"},
    {611,
     "Una onda es voz. Un haz es luz — vídeo, en camino. Qorvat no tiene llamadas. Una llamada "
     "entrega tu voz a un tercero para que la lleve, y todos acuerdan fingir que nadie la guardó — "
     "pero los datos son hoy el medio de almacenamiento, así que cada llamada digital SÍ se graba, "
     "solo que no la grabas tú. Una onda no tiene operador, ni cuenta, ni empresa en medio: tu voz "
     "viaja entre tus dispositivos y no aterriza en ningún otro lugar.\n"
     "Cada onda y cada haz se graban con honestidad: cuando terminan, la grabación es TUYA para "
     "conservarla, borrarla o reenviarla, como cualquier mensaje o correo — confiaste en la "
     "persona a la que le enviaste la onda. Una grabación que nunca tocó a Google ni a Meta es "
     "algo distinto de una que vive en sus servidores."},
    {612, "Versión {}"},
    {613, "Reloj {} de desfase (±{})"},
    {614, "Reloj — aún sin comprobar"},
    {615, "{} punto {}"},
    {616, "duodecimal"},
    {617,
     "nadie puede establecer si la clave existe,\n"
     "dónde vive, o si todo es una broma\n"
     "no se le arranca una respuesta a nadie\n"
     "cuando la respuesta honesta no tiene solución\n"
     "el custodio perfecto es quien no puede llegar\n"
     "a entender de qué es custodio\n"
     "~ anónimo"},
    {618, "por qué duodecimal"},
    {619, "números arábigos"},
    {620,
     "Los diez símbolos son del 0 al 9. No del 1 al 10: el diez no es un dígito, son dos, un uno "
     "y un cero, y el cero es el dígito que la gente olvida contar. Hay diez símbolos, así que el "
     "diez es donde te llevas una: nueve, y luego uno-cero.\n"
     "Son un sistema posicional: el valor de un dígito depende de dónde está, y cada posición vale "
     "diez veces la de su derecha. 305 son tres centenas, ninguna decena y cinco unidades, y el "
     "cero hace un trabajo real, mantener abierta la posición de las decenas. El diez es la base, "
     "el número de símbolos antes de llevarte una, y es diez porque esos son los dedos de dos "
     "manos.\n"
     "Se llaman números arábigos, pero se inventaron en la India. Los dígitos tomaron forma allí "
     "a lo largo de siglos, y la idea que completó el sistema, un símbolo para la nada que ocupa "
     "una posición, la escribió Brahmagupta como un número con reglas en 628. Matemáticos persas "
     "y árabes la llevaron al oeste, Fibonacci la trajo a Europa en 1202, y costó otros "
     "trescientos años desplazar a los números romanos, que no tienen cero ni posiciones. El cero "
     "es más joven que el alfabeto.\n"
     "Nada en el diez es fijo. La base dos mueve cada ordenador, la base dieciséis es como lo leen "
     "los programadores, y la base sesenta es la razón de que una hora tenga sesenta minutos y un "
     "círculo trescientos sesenta grados. Cada base se escribe a sí misma como un uno y un cero, "
     "por eso una base se nombra por su número de símbolos y no por lo que escribe como 10. En "
     "duodecimal, qorvat escribe sus doce dígitos así: \020 \021 \022 \023 \024 \025 \026 \027 "
     "\030 \031 \032 \033."},
    {621,
     "Qorvat cuenta en duodecimal, base doce. El doce se divide exactamente en mitades, tercios, "
     "cuartos y sextos, así que las fracciones que la gente usa de verdad salen con un solo "
     "dígito: una mitad es ·Lun, un tercio ·Tera, un cuarto ·Ter. En números arábigos un tercio "
     "se repite para siempre.\n"
     "Las pastillas de arriba cambian cada número de qorvat entre arábigo, hexadecimal y "
     "duodecimal. Nada se rompe elijas lo que elijas."},
    {622, "Idioma"},
    {623, "Ajustes"},
    {624, "‹ Atrás"},
    {625, "Duodecimal"},
    {626, "Hexadecimal"},
    {627, "Arábigo"},
    {628, "archivo principal reparado desde el espejo · raíces {}, espinas {}, nodos de índice {}, hojas de valor {}, surcos {}"},
    {629, "archivo espejo reparado desde el principal · raíces {}, espinas {}, nodos de índice {}, hojas de valor {}, surcos {}"},
    {630, "reconstrucción del archivo principal desde el espejo · {} de {} bloques copiados"},
    {631, "reconstrucción del archivo espejo desde el principal · {} de {} bloques copiados"},
    {632, "el archivo principal falló — el archivo espejo sirve solo; la próxima apertura que pueda escribir el principal lo reconstruye"},
    {633, "el archivo espejo se descartó — el principal sirve solo; la próxima apertura reconstruye el espejo"},
    {634, "una cuenta que crece de una apertura a otra significa que ese archivo sigue fallando"},
    {635, "No enviado — todavía no hay conexión activa. Tu texto sigue en el cuadro."},
    {636, "⚠ aún no se puede contestar — reconectando con {}"},
    {637, "ida y vuelta {} ms · perdidos {}/{} · búfer {}"},
    {638, "ticks de la interfaz — p50 {} · p99 {} · máx {} · paso más lento {}"},
};

}  // namespace qorvat::text::translations::spanish
