// The toolbar (ToolBarHerramientas): the program's nine buttons, left to right in TBotonId
// order, each showing the image, hint and enabled state the program's state gives it.
#pragma once

#include <QToolBar>
#include <array>

#include "gui/EstadoBotones.h"

class QToolButton;

class TBarraHerramientas final : public QToolBar {
  Q_OBJECT

 public:
  explicit TBarraHerramientas(QWidget* parent);

  void Mostrar(const std::array<TBoton, kNumBotones>& botones);

 signals:
  void Pulsado(TBotonId boton);

 private:
  std::array<QToolButton*, kNumBotones> botones_{};
  std::array<int, kNumBotones> imagenes_;  // image index each button shows, -1 before the first
};
