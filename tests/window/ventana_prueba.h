// The program's window for window tests: made, shown on the offscreen platform and exposed,
// over whatever drive table the test put in place first.
#pragma once

#include <QTest>
#include <memory>

#include "gui/TFormDList.h"

// Null when the platform never exposed it.
inline std::unique_ptr<TFormDList> VentanaAbierta() {
  auto ventana = std::make_unique<TFormDList>();
  ventana->show();
  if (!QTest::qWaitForWindowExposed(ventana.get())) return nullptr;
  return ventana;
}
