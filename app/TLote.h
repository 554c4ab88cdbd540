// Batch mode: the master set (what the last copy of the job dropped) goes to every stick
// mounted while the mode is on, as if it had been dropped on it, and a stick whose copy was
// read back and matched is ejected, so that a hub is filled, emptied and filled again without a
// click between rounds.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/Expulsion.h"
#include "app/FinTrabajo.h"
#include "app/Motivo.h"
#include "app/NombresEstado.h"
#include "engine/TDHilo.h"
#include "engine/TFinComprobaciones.h"

// What Lote did: whether the mode is on now, and why it was refused or what it does.
struct TResultadoLote {
  bool Activo = false;
  std::u16string Aviso;
};

// The day's counts of the sticks the batch mode gave its master set.
struct TCuentasLote {
  int Verificados = 0;  // read back and matched (ejected or not)
  int Terminados = 0;   // done without the read-back, or with entries left out
  int Fallidos = 0;     // in error, pulled before they were done, or refused
  int EnCurso = 0;
  double PorHora = 0;   // verified per hour since the first stick of the day was given the set
};

// What the status server's threads may read of the batch, published by the main thread on
// every tick.
struct TVistaLote {
  bool Activo = false;
  TCuentasLote Cuentas;
  std::set<TIdDestino> Expulsadas;
};

// What happened to a stick of the batch, for the front end to tell: given the set, refused it,
// ended (with its result), ejected, or not ejected (with the reason).
struct TSucesoLote {
  enum class TTipo { Dado, Rechazado, Acabado, Expulsado, NoExpulsado };
  TTipo Tipo = TTipo::Dado;
  THRec Unidad;
  TResultado Resultado = TResultado::EnCurso;
  TMotivo Motivo;  // why it was refused, failed or how it was ejected
};

struct TLote {
  bool Activo = false;
  // Fixed disks too, not only removable ones: the user asked for it when turning the mode on.
  bool Fijos = false;
  // The paths of the last copy that added files.
  std::vector<std::string> Maestro;
  // The size of the file system of the first stick given the set since the mode was turned on:
  // the capacity window's centre. 0 until then.
  std::int64_t TallaReferencia = 0;

  // A stick given the master set, from then until it is pulled.
  struct TMemoria {
    // Given the set just now, by a copy from `origen`.
    TMemoria(std::shared_ptr<TDHilo> hilo, std::string montaje, const TDHilo& origen)
        : Hilo(std::move(hilo)), Montaje(std::move(montaje)), Fin(origen) {}

    std::shared_ptr<TDHilo> Hilo;
    std::string Montaje;
    TFinTrabajo Fin;
    TResultado Resultado = TResultado::EnCurso;
    // While its manifest is read back: the set was already on it, so nothing was written and
    // nothing read back.
    std::unique_ptr<TFinComprobaciones> Comprobacion;
    std::unique_ptr<TExpulsion> Expulsion;  // under way
    std::chrono::steady_clock::time_point LimiteExpulsion;
    bool Expulsada = false;
  };
  std::map<TIdDestino, TMemoria> Memorias;
  // Workers that were there when the mode was turned on, or that it refused: never given the
  // set by it.
  std::set<TIdDestino> Ajenos;

  std::vector<TSucesoLote> Sucesos;  // not yet taken by the front end
  TCuentasLote Cuentas;
  std::int64_t Dia = -1;  // the day Cuentas counts, as the program counts days
  std::chrono::steady_clock::time_point PrimeroDelDia;
};
