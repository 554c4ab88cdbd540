// Desktop notifications through the freedesktop notification service on the session bus, sent
// without waiting for an answer: a desktop without the service, or without a session bus,
// shows nothing and holds nothing up.
#pragma once

#include <QString>

void AvisarEscritorio(const QString& titulo, const QString& texto);

// When the batch mode has just finished every stick it was at work on: once per round, at the
// tick where the last of them ends.
class TFinRonda {
 public:
  // Every tick, with whether the mode is on and how many of its sticks are still at work.
  bool Acabada(bool activo, int en_curso) {
    const bool acabada = activo && en_curso_ > 0 && en_curso == 0;
    en_curso_ = en_curso;
    return acabada;
  }

 private:
  int en_curso_ = 0;
};
