// Where the main window opens and how big, from the free area of the screen it opens on.
#pragma once

#include <QMargins>
#include <QRect>

// The window's client area, as QWidget::setGeometry takes it: the wanted size `talla`, made no
// larger than fits `area` (the screen's available geometry) inside the window's frame `marco`,
// `margen` pixels from the area's right edge and a fixed distance below its top, as the window
// has always opened, moved left and up only as far as it must for the window and its frame to
// lie whole within the area.
QRect GeometriaVentana(QSize talla, QMargins marco, QRect area, int margen);
