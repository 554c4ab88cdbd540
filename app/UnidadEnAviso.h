// A drive as the window's notices name it: "UNO (E:)". (The command line names drives its own
// way: NombreUnidad in cli/Seguido.h.)
#pragma once

#include <string>

#include "app/Idioma.h"
#include "app/Motivo.h"
#include "engine/TDHilo.h"

// The drive's name as the user reads it: its label, or the name the program gave it, translated.
inline std::u16string NombreMostrado(const THRec& unidad) {
  return unidad.NombreDado ? Tr(unidad.Nombre) : unidad.Nombre;
}

inline std::u16string UnidadEnAviso(const THRec& unidad) {
  return NombreMostrado(unidad) + u" (" + unidad.Letra + u":)";
}

// The drive named in a reason: Spanish where the reason is kept, translated where it is shown.
inline TValorMotivo ValorUnidad(const THRec& unidad) {
  return {unidad.Nombre + u" (" + unidad.Letra + u":)", UnidadEnAviso(unidad)};
}
