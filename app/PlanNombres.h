// The entries a drop gives one stick, checked against what the stick's file system can hold
// before anything is written to it: a name it cannot hold, two names of the job that it takes
// for one (a stick that ignores case), a job's file whose name it takes for another file it
// already holds, a file too large for it. Such an entry is left out of that stick's job and
// named with its reason (an omission); everything else is copied. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Motivo.h"
#include "platform/env.h"
#include "records/ReglasNombres.h"
#include "records/TFRec.h"

// An entry left out of a stick's job: its path on the stick ('\' between names) and why.
struct TOmision {
  std::u16string DNombre;
  TMotivo Motivo;  // "nombre no permitido en FAT32: '?'"
};

// What the notice of a drop or a copy list adds for `n` copies left out ("" for none):
// " 2 copias omitidas: su memoria no admite el nombre o el tamaño (vea su fila)."
std::u16string AvisoOmitidas(std::int64_t n);

class TPlanNombres {
 public:
  // The stick's root is reached through `raiz` (a handle of it, or kInvalidHandle when it could
  // not be opened: what it holds is then not looked at).
  TPlanNombres(TReglasNombres reglas, platform::Env& env, platform::Handle raiz);

  // Whether `rec` may be written on the stick: empty, or the reason it is left out. Records come
  // in scan order, a folder before what it holds: what a folder left out holds is left out too.
  TMotivo Motivo(const TFRec& rec);

 private:
  // The names the stick holds in the folder `carpeta`, read once.
  const std::vector<std::u16string>& EnCarpeta(const std::u16string& carpeta);

  const TReglasNombres reglas_;
  platform::Env& env_;
  const platform::Handle raiz_;
  std::map<std::u16string, std::u16string> plegados_;  // folded path -> the job's path
  std::set<std::u16string> carpetas_omitidas_;
  std::map<std::u16string, std::vector<std::u16string>> en_carpeta_;
};
