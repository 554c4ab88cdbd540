// A stick ejected once its copy is done, for every front end: its volume flushed to the device,
// unmounted and its drive powered off, through udisks2 where the system bus has it (a desktop
// user may ask it what umount2 refuses him), else by unmounting directly. It runs on a thread of
// its own, so that a stick or a service that does not answer cannot hold the program; the
// caller looks at how it went and gives up after a bound of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/Motivo.h"

struct TFinExpulsion {
  // 0 when the volume was flushed and unmounted, else the error code (platform/errors.h) of the
  // step that failed: the volume is then still mounted.
  std::uint32_t Error = 0;
  bool Apagada = false;           // its drive was powered off as well
  std::uint32_t ErrorApagar = 0;  // why the power-off asked for after the unmount failed
  // The D-Bus error, name and message as udisks2 gave them, of the step that failed: the
  // unmount, or the power-off after it.
  std::string ErrorDbus, MensajeDbus;
};

class TExpulsion {
 public:
  // Starts at once: syncfs of the volume, then its unmount and power-off.
  explicit TExpulsion(const std::string& montaje);

  // Any thread. True once it has ended; *error is then TFinExpulsion::Error.
  bool Terminada(std::uint32_t* error) const;
  // Any thread, once Terminada: how it ended.
  TFinExpulsion Fin() const;

 private:
  struct TEstado;
  std::shared_ptr<TEstado> estado_;  // shared with the thread, which may outlive this object
};

// How an eject ended in words: "expulsado y apagado", "expulsado" (unmounted only), "expulsado;
// no se pudo apagar (...)", "no se pudo expulsar (Acceso denegado; org.freedesktop.UDisks2.
// Error.NotAuthorized: ...)".
TMotivo MotivoExpulsion(const TFinExpulsion& fin);
