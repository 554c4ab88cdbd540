#include "gui/GeometriaVentana.h"

#include <algorithm>

namespace {

constexpr int kArriba = 256;

}  // namespace

QRect GeometriaVentana(QSize talla, QMargins marco, QRect area, int margen) {
  // On a small screen (800x600, 1024x600) the usual place would put the toolbar at the window's
  // foot below the screen's edge.
  const QRect libre = area.marginsRemoved(marco);
  const QSize cabe = talla.boundedTo(libre.size());
  const int x = std::max(libre.left(), libre.right() + 1 - margen - cabe.width());
  const int y = std::min(libre.top() + kArriba, libre.bottom() + 1 - cabe.height());
  return QRect(QPoint(x, y), cabe);
}
