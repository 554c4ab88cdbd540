// The names of a worker's states (engine/TEventos.h) and of how a destination's job ended: one
// for machines, written in JSON, and one for the user. Every front end and the job report take
// them from here.
#pragma once

#include <cstdint>
#include <string>

#include "engine/TDHilo.h"
#include "engine/TEventos.h"

// "idle", "queued", "writing", "syncing", "verifying", "done", "failed", "removed".
const char* EstadoJson(TEstado estado);
// "en reposo", "en cola", "escribiendo", "sincronizando", "terminado", "fallido", "quitado"; the
// source reads where a destination writes ("leyendo"), as the window's rows say.
std::u16string EstadoTexto(TEstado estado, bool es_origen);

// How a destination's job ended, whoever started it.
enum class TResultado : std::uint8_t {
  EnCurso,       // not ended yet
  Verificado,    // every byte on the stick, read back and matched
  Terminado,     // every byte on the stick, not read back
  ConOmisiones,  // done, with entries of the job left out that its file system cannot hold
  Fallido,       // in error
  Quitado,       // the drive went away
  Cancelado,     // cancelled before it was done
};

// The end of the job of a destination whose snapshot is `foto`, with entries of the job left
// out or not. A destination idle with nothing counted was given nothing to copy: it is done.
// EnCurso while it still works.
TResultado ResultadoDe(const TInstantanea& foto, bool con_omisiones);
// Whether every byte of the job is on the stick.
bool Completo(TResultado resultado);
// "unfinished", "verified", "done", "done_with_omissions", "failed", "removed", "cancelled".
const char* ResultadoJson(TResultado resultado);
// "sin terminar", "verificado", "terminado", "terminado con omitidos", "fallido", "quitado",
// "cancelado".
std::u16string ResultadoTexto(TResultado resultado);
