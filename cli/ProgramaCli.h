// The program core as the command line runs it: the same TPrograma and settings file as the
// window, no device list (each command names its drives), the status server only when asked
// for, and an end that waits for the workers a bounded time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/TPrograma.h"

class TProgramaCli {
 public:
  // Reads the settings beside the executable (the window's, when both are installed side by
  // side) and lists the drives, one worker each. The settings file is never written.
  TProgramaCli();
  // Ends the workers if Cerrar has not.
  ~TProgramaCli();
  TProgramaCli(const TProgramaCli&) = delete;
  TProgramaCli& operator=(const TProgramaCli&) = delete;

  TPrograma& Programa() { return programa_; }

  // The drive refresh, as the window's button does it.
  void Actualizar();
  // Serves the status page and /status.json on `puerto` (0: the settings' port) until the end.
  // False, with what failed, when the port cannot be taken.
  bool Servir(std::uint16_t puerto, std::string* error);
  // What the program would have shown in a message box, oldest first; taken.
  std::vector<std::u16string> TomarMensajes();

  // Ends every worker and waits until each has ended, at most `limite`; false when one is still
  // running then (the caller must not let static objects go while it runs).
  bool Cerrar(std::chrono::milliseconds limite);
  // How often the command line ticks the program: the settings' timer interval, at least 50 ms.
  std::chrono::milliseconds Intervalo() const;
  // How long a worker may take to end: its wait for a completion, and some more.
  std::chrono::milliseconds LimiteCierre() const;

 private:
  void Recordar();

  TPrograma programa_;
  std::vector<std::u16string> mensajes_;
  // Every worker the program has had, so that the end waits for all of them.
  std::vector<std::shared_ptr<TDHilo>> conocidos_;
  bool cerrado_ = false;
};
