// The end of a test's program: closed as the window closes it, every worker it had (the source
// too) waited for until it has ended, so that none outlives the drives it works on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/TPrograma.h"
#include "tests/support/esperar.h"

namespace testing_support {

inline void CerrarPrograma(TPrograma& programa) {
  std::vector<std::shared_ptr<TDHilo>> hilos = programa.DList;
  if (programa.OCopia) hilos.push_back(programa.OCopia);
  programa.FormDestroy();
  for (const auto& hilo : hilos) EXPECT_TRUE(Esperar([&] { return hilo->Finished(); }));
}

}  // namespace testing_support
