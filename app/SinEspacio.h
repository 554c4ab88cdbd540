// Room before writing: a stick that cannot hold what it would still have to write once a drop or
// a copy list gives it more is named before anything of the new work is queued, with how much is
// missing, so that the user decides whether it gets what fits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/TDHilo.h"

struct TSinEspacio {
  TDHilo* Hilo = nullptr;
  std::int64_t Faltan = 0;  // bytes
};

// The destinations of `destinos` that cannot hold `nuevos[i]` more bytes (rounded to their
// sectors, net of older files written over) on top of what each already has queued, against the
// free space last read (TDHilo::GetEspacioLibre).
std::vector<TSinEspacio> SinEspacio(const std::vector<TDHilo*>& destinos,
                                    const std::vector<std::int64_t>& nuevos);

// "UNO (E): faltan 20.00 Mb; DOS (F): faltan 1.00 Gb".
std::u16string TextoSinEspacio(const std::vector<TSinEspacio>& faltas);
// The window's question: whether those sticks get what fits.
std::u16string PreguntaSinEspacio(const std::vector<TSinEspacio>& faltas);
