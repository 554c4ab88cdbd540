// What the program's commands give back to the front end that called them: the drives they
// acted on, those they were asked to act on and did not, each with its reason, and the words
// that sum it up. Whatever the front end (the window, the command line), a command is told
// which drives to act on; none reads a selection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Motivo.h"
#include "engine/TDHilo.h"

using TUnidades = std::vector<std::shared_ptr<TDHilo>>;

// A drive a command was asked to act on and did not, and why, in the user's words.
struct TRechazo {
  std::shared_ptr<TDHilo> Unidad;
  TMotivo Motivo;
};

// What a drop does to its destinations: adds what was dropped to them, or deletes it from them.
enum class TModoCopia { Agregar, Eliminar };

// What Copiar did.
struct TResultadoCopia {
  // The drive the job reads from; null when the paths lie on no drive that can be read, or on
  // another than the job's source: nothing was done then, and Aviso says why.
  std::shared_ptr<TDHilo> Origen;
  // The destinations the paths were given to (or deleted from), and those named that are no
  // destination: the source, a drive in error, one whose probe has not answered, one pulled,
  // one on the system's disk.
  TUnidades Aceptados;
  std::vector<TRechazo> Rechazados;
  // What was done, or why nothing was, as the window's notice says it.
  std::u16string Aviso;
};

// One drive's listing, as Listar left it: written at Ruta, or not, and why.
struct TResultadoListado {
  std::shared_ptr<TDHilo> Unidad;
  std::string Ruta;  // the listing's file on the drive
  bool Escrito = false;
  std::u16string Motivo;  // why it was not written
};

// What Verificar did: the drives whose check against their manifest started, and those that
// could not be checked (no manifest, a damaged one, the source, busy or in error).
struct TResultadoComprobacion {
  TUnidades Empezados;
  std::vector<TRechazo> Rechazados;
};

// What opening a copy list did: the source it reads from and the destinations it names that
// are here (given work, refused for lack of room, or with entries they cannot hold). With no
// source, nothing was queued; the notices say why.
struct TResultadoLista {
  std::shared_ptr<TDHilo> Origen;
  TUnidades Destinos;
};

// What a change of a setting did: whether the text was taken, the value the setting holds after
// it as the settings panel shows it (clamped into its range), and why a text was refused.
struct TResultadoAjuste {
  bool Aceptado = false;
  std::u16string Valor;
  std::u16string Motivo;
};
