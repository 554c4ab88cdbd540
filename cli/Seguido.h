// A worker that a copy run follows, the source or a destination: its identity at the start, its
// last snapshot and how it ended.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/Expulsion.h"
#include "app/FinTrabajo.h"
#include "app/NombresEstado.h"
#include "app/PlanNombres.h"
#include "engine/TDHilo.h"

enum class TExpulsado { No, EnCurso, Si, Fallo };

struct TSeguido {
  std::shared_ptr<TDHilo> Hilo;
  bool EsOrigen = false;
  THRec Rec;           // the identity the last refresh gave it when the run began
  TInstantanea Foto;   // the last snapshot taken
  TResultado Resultado = TResultado::EnCurso;
  std::uint32_t Error = 0;     // the error it failed with
  std::u16string Archivo;      // the file it failed on, relative to its root
  std::vector<TOmision> Omitidos;  // what the job left out on it (a destination's)
  TExpulsado Expulsado = TExpulsado::No;
  TFinExpulsion FinExpulsion;  // once Expulsado is Si or Fallo
  std::optional<TFinTrabajo> Fin;  // a destination's, from when its work was queued
};

// "UNO (E)": how the terminal names a drive.
std::string NombreUnidad(const THRec& rec);
