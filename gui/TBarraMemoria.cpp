#include "gui/TBarraMemoria.h"

#include <QPainter>
#include <QResizeEvent>

#include "app/TPrograma.h"
#include "gui/PintarMemoria.h"
#include "gui/QtCanvas.h"

TBarraMemoria::TBarraMemoria(TPrograma& programa, const TEstadoVentana& ventana,
                             QWidget* parent)
    : QWidget(parent), programa_(programa), ventana_(ventana) {}

void TBarraMemoria::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  QtCanvas canvas(painter);
  PBMemoriaPaint(programa_, ventana_, canvas, width(), height());
}

void TBarraMemoria::resizeEvent(QResizeEvent* event) {
  programa_.AnchoBarraMemoria = event->size().width();
  QWidget::resizeEvent(event);
}
