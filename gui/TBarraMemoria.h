// The memory bar (PBMemoria): painted by PBMemoriaPaint over the whole widget. Its width is
// published to the program, which sizes the progress of long commands by it.
#pragma once

#include <QWidget>

#include "gui/EstadoVentana.h"

class TPrograma;

class TBarraMemoria final : public QWidget {
  Q_OBJECT

 public:
  TBarraMemoria(TPrograma& programa, const TEstadoVentana& ventana, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TPrograma& programa_;
  const TEstadoVentana& ventana_;
};
