/* Compiles the declarations of blake3_library.h after the library's own internal
   ones: a prototype that no longer matches is a conflicting declaration, and the
   build stops here rather than calling the library wrongly. Defines nothing. */
#include <blake3_impl.h>

#include "blake3_library.h"

