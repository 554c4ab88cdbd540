// The toolbar commands of the main window: cancel, prioritise, the two-state buttons, stop with
// a refresh, and all of them clicked at random while a copy runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <random>

#include "app/TPrograma.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/granja.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unidades_volumenes.h"
#include "tests/support/vista_simple.h"
#include "tests/support/esperar.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Esperar;
using testing_support::EscribirAzar;

// Calls the button handlers of a TPrograma directly and checks what they leave in its worker list,
// in the view's selection and in the source's queue. The fixture gives the program four fake
// drives, each backed by a temporary folder, and finds workers by drive letter because rows shift
// when a cancel removes one. A worker can outlive its row, so the fixture keeps every listed
// worker in `vistos` and waits for it at teardown. The stress test at the end stands apart: it
// builds its own volumes and program and runs the handlers on a second thread.
class ComandosTest : public ::testing::Test {
 protected:
  // The fake drives must be installed and filled before FormCreate, which builds the worker list
  // from them.
  void SetUp() override {
    drives = platform::MakeFakeDrives();
    platform::SetDrives(drives);
    for (char16_t letra : {u'D', u'E', u'F', u'G'}) Poner(letra);
    EscribirAzar(fs::path(carpetas[u'D']->path()) / "carpeta/f.bin", 3000, 1);
    // Records each busy-cursor change in order. Tests compare the whole vector, so it must still
    // be empty when SetUp ends.
    programa.CursorOcupado = [this](bool ocupado) { cursores.push_back(ocupado); };
    programa.FormCreate();
    // The stop command's pause is the timer's interval; short, so that clicks follow quickly.
    programa.Entorno->IntervaloTimer = 10;
    Seleccionar({});
    Recordar();
  }
  void TearDown() override {
    // Copies the shared pointers before FormDestroy, so the wait below doesn't depend on what is
    // left in DList. The drives are reset only after that wait, as a running worker may still use
    // them.
    Recordar();
    programa.FormDestroy();
    for (const auto& hilo : vistos) EXPECT_TRUE(Esperar([&] { return hilo->Finished(); }));
    platform::SetDrives(nullptr);
  }

  void Poner(char16_t letra) {
    carpetas[letra] = std::make_unique<testing_support::TempFolder>();
    // The label is the same for every drive; the letter, the folder and the number tell them
    // apart, for example 0xA0 + 0x44 = 0xE4 for D.
    drives->Put({std::u16string(1, letra), carpetas[letra]->path(), u"V", 0xA0u + letra,
                 platform::DRIVE_REMOVABLE, 512, true});
  }
  // Every worker ever listed, so that the end can wait for all of them.
  void Recordar() {
    for (const auto& hilo : programa.DList) vistos.push_back(hilo);
  }
  std::u16string Letras() const {
    std::u16string letras;
    for (const auto& hilo : programa.DList) letras += hilo->GetAppRec().Letra;
    return letras;
  }
  // Each letter is one code unit, so its position in Letras() is also its row. For a letter not
  // listed, npos becomes -1, and at() in Hilo then throws.
  int Indice(char16_t letra) const { return static_cast<int>(Letras().find(letra)); }
  std::shared_ptr<TDHilo> Hilo(char16_t letra) const { return programa.DList.at(Indice(letra)); }
  // Replaces the selection instead of adding to it; an empty list leaves nothing selected.
  void Seleccionar(std::initializer_list<char16_t> letras) {
    for (int i = 0; i < vista.Count(); ++i) vista.SetSelected(i, false);
    for (char16_t letra : letras) vista.SetSelected(Indice(letra), true);
  }
  void Soltar(const std::string& relativo) {
    programa.WMDropFiles({carpetas[u'D']->path() + "/" + relativo});
  }

  std::shared_ptr<platform::FakeDrives> drives;
  std::map<char16_t, std::unique_ptr<testing_support::TempFolder>> carpetas;
  // Declared before `programa`, which is constructed from it: members are initialised in
  // declaration order.
  testing_support::VistaSimple vista;
  TPrograma programa{vista};
  std::vector<bool> cursores;
  std::vector<std::shared_ptr<TDHilo>> vistos;
};

TEST_F(ComandosTest, CancelWithoutASourceEndsTheSelectedWorkersUntilTheNextRefresh) {
  const auto E = Hilo(u'E');
  const auto F = Hilo(u'F');
  Seleccionar({u'E', u'F'});
  programa.ToolButtonCancelarClick();
  EXPECT_EQ(Letras(), u"DG");
  EXPECT_EQ(vista.Count(), 2);
  EXPECT_EQ(vista.seleccion, (std::vector<bool>{false, false}));
  EXPECT_EQ(cursores, (std::vector<bool>{true, false}));
  // The rows go at once but the threads end in their own time, hence the wait.
  EXPECT_TRUE(Esperar([&] { return E->Finished() && F->Finished(); }));

  programa.ToolButtonActualizarClick();
  Recordar();
  EXPECT_EQ(Letras(), u"DEFG");
  // The local E still holds the old worker, so a new one cannot reuse its address and the
  // comparison is reliable.
  EXPECT_NE(Hilo(u'E'), E);
}

TEST_F(ComandosTest, CancelWithASourceKeepsItAndTakesTheOthersOutOfItsWork) {
  Soltar("carpeta");  // nothing selected: D becomes the source
  ASSERT_EQ(programa.OCopia, Hilo(u'D'));
  // With the source stopped, the records of the next drop stay in its queue to be inspected below.
  ASSERT_TRUE(testing_support::Detener(*programa.OCopia));
  Seleccionar({u'E', u'F'});
  Soltar("carpeta");
  const auto E = Hilo(u'E');
  const auto F = Hilo(u'F');

  // Stopped: the cancelled worker must still come to its end.
  programa.ToolButtonContinuarDetenerClick();
  // D is selected too, but as the source it must survive the cancel; only E leaves the list.
  Seleccionar({u'D', u'E'});
  programa.ToolButtonCancelarClick();
  EXPECT_EQ(Letras(), u"DFG");
  EXPECT_EQ(vista.seleccion, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(programa.OCopia, Hilo(u'D'));
  EXPECT_FALSE(E->Suspended());
  {
    auto& cola = programa.OCopia->LockFList();
    ASSERT_EQ(cola.size(), 2u);
    // Two records, the folder and its file, were queued for E and F. The cancel takes E's id out
    // of each and leaves F's.
    for (const auto& rec : cola) EXPECT_EQ(rec->DList, std::vector<TIdDestino>{F->GetId()});
    programa.OCopia->UnLockFList();
  }

  programa.ToolButtonContinuarDetenerClick();
  EXPECT_TRUE(Esperar([&] { return E->Finished(); }));
  EXPECT_FALSE(F->Finished());
}

TEST_F(ComandosTest, CancelWithNothingSelectedChangesNothing) {
  programa.ToolButtonCancelarClick();
  EXPECT_EQ(Letras(), u"DEFG");

  // With every drive gone the refresh empties the list, so this cancel runs with no rows at all.
  for (const char16_t* letra : {u"D", u"E", u"F", u"G"}) drives->Remove(letra);
  programa.ToolButtonActualizarClick();
  programa.ToolButtonCancelarClick();
  EXPECT_EQ(Letras(), u"");
}

TEST_F(ComandosTest, PrioritiseWithoutASourceDoesNothing) {
  // Row 1 is focused, so the missing source is the only reason for the command to do nothing.
  vista.SetItemIndex(1);
  programa.ToolButtonPriorizarClick();
  EXPECT_TRUE(cursores.empty());
  EXPECT_FALSE(programa.Ocupado);
  EXPECT_EQ(programa.OCopia, nullptr);
}

TEST_F(ComandosTest, TwoStateButtonsSwapTheirStateOnEveryClick) {
  const struct {
    const char* nombre;
    void (TPrograma::*click)();
    bool (*estado)(const TPrograma&);
  } casos[] = {
      {"eliminar", &TPrograma::ToolButtonSumarRestarClick,
       [](const TPrograma& P) { return P.ModoArrastre == TModoCopia::Eliminar; }},
      {"pausa", &TPrograma::ToolButtonContinuarDetenerClick,
       [](const TPrograma& P) { return P.Pausado; }},
  };
  for (const auto& c : casos) {
    // Both states start off: the first click must turn them on and the second off again.
    for (int vez = 0; vez < 2; ++vez) {
      SCOPED_TRACE(testing::Message() << c.nombre << " click " << vez + 1);
      (programa.*c.click)();
      const bool primera = vez == 0;
      EXPECT_EQ(c.estado(programa), primera);
      if (c.click == &TPrograma::ToolButtonContinuarDetenerClick) {
        for (const auto& hilo : programa.DList) EXPECT_EQ(hilo->Suspended(), primera);
      }
    }
  }
}

TEST_F(ComandosTest, AfterStopARefreshBringsWorkersThatRun) {
  programa.ToolButtonContinuarDetenerClick();
  Poner(u'H');
  programa.ToolButtonActualizarClick();
  Recordar();
  const auto H = Hilo(u'H');
  EXPECT_FALSE(H->Suspended());
  const auto vueltas = H->GetVueltas();
  // Asks for two more rounds: from 5 the count must reach 7, so merely finishing the round in
  // progress is not enough.
  EXPECT_TRUE(Esperar([&] { return H->GetVueltas() > vueltas + 1; }));
  for (char16_t letra : {u'D', u'E', u'F', u'G'}) EXPECT_TRUE(Hilo(letra)->Suspended());

  // The list now mixes stopped workers with a running one; a single click must leave all of them
  // running.
  programa.ToolButtonContinuarDetenerClick();
  for (const auto& hilo : programa.DList) EXPECT_FALSE(hilo->Suspended());
}

// Stop/continue, cancel, refresh, prioritise and drops in a random order while a copy runs:
// every command returns, and the destinations never cancelled end with every file, so no
// queued record went anywhere but to a copy or to a cancelled drive.
TEST(ComandosEstresTest, CommandsInAnyOrderWhileCopyingLoseNothing) {
  testing_support::UnidadesEnVolumenes unidades(
      {{u"D", u"FUENTE", 0xD0}, {u"E", u"UNO", 0xE0}, {u"F", u"DOS", 0xF0, 4096},
       {u"G", u"TRES", 0x60}});
  if (!unidades.ok()) GTEST_SKIP() << unidades.error();
  const fs::path datos = unidades.Raiz(u"D") / "Datos";
  for (unsigned i = 0; i < 24; ++i) {
    // Sizes vary from empty to just under 5 MiB: i = 0 gives 0 bytes, i = 1 gives 397 KiB, and i =
    // 13 wraps from 5161 to 41 KiB.
    EscribirAzar(datos / ("c" + std::to_string(i % 4)) / ("f" + std::to_string(i)),
                 (i * 397LL << 10) % (5 << 20), i + 1);
  }
  testing_support::VistaSimple vista;
  TPrograma programa(vista);
  programa.FormCreate();
  programa.Entorno->IntervaloTimer = 10;
  std::vector<std::shared_ptr<TDHilo>> vistos = programa.DList;
  ASSERT_EQ(vistos.size(), 4u);
  ASSERT_TRUE(testing_support::EsperarIdentidades(programa.DList));
  const auto E = vistos[1];
  const auto F = vistos[2];

  auto indice = [&](char16_t letra) {
    for (std::size_t i = 0; i < programa.DList.size(); ++i) {
      if (programa.DList[i]->GetAppRec().Letra == std::u16string(1, letra)) {
        return static_cast<int>(i);
      }
    }
    return -1;
  };
  auto seleccionar = [&](std::initializer_list<char16_t> letras) {
    for (int i = 0; i < vista.Count(); ++i) vista.SetSelected(i, false);
    for (char16_t letra : letras) {
      // G has no row between a cancel and the next refresh, so it is skipped then.
      if (indice(letra) >= 0) vista.SetSelected(indice(letra), true);
    }
  };
  auto soltar = [&] {
    seleccionar({u'E', u'F', u'G'});
    programa.WMDropFiles({datos.string()});
  };

  soltar();
  ASSERT_EQ(programa.OCopia, vistos[0]);
  auto clicks = std::async(std::launch::async, [&] {
    // The fixed seed repeats the same draws on each run, though their timing against the workers
    // still varies.
    std::mt19937 azar(20160806);
    for (int paso = 0; paso < 80; ++paso) {
      switch (azar() % 6) {
        case 0:
          programa.ToolButtonContinuarDetenerClick();
          break;
        case 1:
          seleccionar({u'G'});
          programa.ToolButtonCancelarClick();
          break;
        case 2:
          programa.ToolButtonActualizarClick();
          for (const auto& hilo : programa.DList) vistos.push_back(hilo);
          testing_support::EsperarIdentidades(programa.DList);
          break;
        case 3:
          // Only G is ever cancelled, so at least three rows remain and the modulus is never zero.
          vista.SetItemIndex(static_cast<int>(azar() % vista.Count()));
          programa.ToolButtonPriorizarClick();
          break;
        case 4:
          soltar();
          break;
        default:
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    // An odd number of stop clicks leaves the program paused, and the wait for the work below
    // could not succeed.
    if (programa.Pausado) {
      programa.ToolButtonContinuarDetenerClick();
    }
  });
  if (clicks.wait_for(std::chrono::minutes(5)) != std::future_status::ready) {
    std::fprintf(stderr, "the commands did not return: a deadlock\n");
    // Returning with a failure would hang instead: the future from std::async blocks in its
    // destructor until the task ends.
    std::abort();
  }

  EXPECT_TRUE(testing_support::EsperarTrabajos(programa.DList));
  // E and F were never cancelled, so the refreshes must have kept their original workers.
  EXPECT_EQ(programa.DList[indice(u'E')], E);
  EXPECT_EQ(programa.DList[indice(u'F')], F);
  // G is not compared, since a cancel may have cut its copy short.
  EXPECT_EQ(testing_support::CompararArboles(datos, unidades.Raiz(u"E") / "Datos"), "");
  EXPECT_EQ(testing_support::CompararArboles(datos, unidades.Raiz(u"F") / "Datos"), "");
  {
    auto& cola = programa.OCopia->LockFList();
    EXPECT_TRUE(cola.empty());
    programa.OCopia->UnLockFList();
  }

  programa.FormDestroy();
  // Includes the workers of G that were cancelled and replaced along the way; repeated entries do
  // no harm.
  for (const auto& hilo : vistos) EXPECT_TRUE(Esperar([&] { return hilo->Finished(); }));
}

}  // namespace
