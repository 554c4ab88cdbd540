// What a destination worker holds on its drive while it has work: the handle of the drive's
// root that every path is reached from, the handle of the folder the last file was made in or
// read back from (the files of one folder come one after the other, and each is then reached by
// its name alone), the temporary name of the copy under way (or of each copy of a lot of small
// files under way), and the folders already cleared of what an earlier job left behind. The root is let go when the job is on the device, so that the
// drive can be unmounted.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/types.h"

// A copy of a lot open under its temporary name (below the root).
struct TCopiaAbierta {
  platform::Handle Archivo = platform::kInvalidHandle;
  std::u16string Temporal;
};

struct TSesionDestino {
  platform::Handle Raiz = platform::kInvalidHandle;
  platform::Handle Carpeta = platform::kInvalidHandle;  // reached from Raiz; Raiz itself is not
  std::u16string RutaCarpeta;                           // Carpeta's path below the root
  std::u16string Temporal;  // below the root; empty: no copy open
  std::vector<TCopiaAbierta> Lote;  // in the order they were made
  // Copies suspended under their temporary names (below the root), to be resumed later in the
  // job.
  std::set<std::u16string> Suspendidos;
  std::set<std::u16string> CarpetasRevisadas;

  // Whether the temporary name `hoja` (a last name) is one of this session's copies, open or
  // suspended. A temporary name is unique to its whole path, so its last name tells it: a stick
  // that ignores case may show a folder under another spelling than the one it was made with.
  bool EsPropio(const std::u16string& hoja) const {
    const auto igual = [&hoja](const std::u16string& ruta) {
      return ruta.size() >= hoja.size() &&
             ruta.compare(ruta.size() - hoja.size(), hoja.size(), hoja) == 0 &&
             (ruta.size() == hoja.size() || ruta[ruta.size() - hoja.size() - 1] == u'\\');
    };
    if (!Temporal.empty() && igual(Temporal)) return true;
    for (const TCopiaAbierta& copia : Lote)
      if (igual(copia.Temporal)) return true;
    for (const std::u16string& ruta : Suspendidos)
      if (igual(ruta)) return true;
    return false;
  }
};
