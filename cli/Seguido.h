// A worker that a copy run follows, the source or a destination: its identity at the start, its
// last snapshot and how it ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/Expulsion.h"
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
  // Turns of the worker when the source was first seen with nothing left to hand out.
  std::uint64_t VueltasOrigenQuieto = 0;
};

// "UNO (E)": how the terminal names a drive.
std::string NombreUnidad(const THRec& rec);
