// Draws the device list's items with the owner-drawn code: the item height from
// DListBoxMeasureItem, the item itself from the row's snapshot (RolInstantanea) through
// PintarDispositivo, on a canvas over the view's painter. The colours are the settings' and the
// window's, read at each paint so that a change shows at the next one.
#pragma once

#include <QStyledItemDelegate>

#include "app/TColores.h"
#include "gui/EstadoVentana.h"

class TDelegadoDispositivo final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  TDelegadoDispositivo(const TColores& colores, const TEstadoVentana& ventana, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const TColores& colores_;
  const TEstadoVentana& ventana_;
};
