// Commands that would otherwise do nothing visible say what they did or why they did nothing:
// prioritise, a drop with no destination, a drop from another volume, a drop with nothing new,
// and copy lists that hold nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/TPrograma.h"
#include "platform/locale.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/avisos_prueba.h"
#include "tests/support/esperar.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Esperar;
using testing_support::EscribirAzar;

using AvisosTest = testing_support::AvisosPrueba;

TEST_F(AvisosTest, PrioritiseSaysWhichStickGoesFirst) {
  programa.ToolButtonPriorizarClick();
  EXPECT_EQ(Aviso(), "Aún no hay copia: no hay nada que priorizar.");
  Soltar(Raiz(u'D') / "Fotos");
  ASSERT_TRUE(programa.OCopia);
  vista.SetItemIndex(Indice(u'E'));
  programa.ToolButtonPriorizarClick();
  EXPECT_EQ(Aviso(), "Primero se copia a UNO (E).");
  vista.SetItemIndex(Indice(u'D'));
  programa.ToolButtonPriorizarClick();
  EXPECT_EQ(Aviso(), "El origen no se prioriza: elija una memoria de destino y vuelva a pulsar.");
  vista.SetItemIndex(-1);
  programa.ToolButtonPriorizarClick();
  EXPECT_EQ(Aviso(), "Ninguna memoria enfocada: la cola solo se ha ordenado.");
}

TEST_F(AvisosTest, ADropWithNoDestinationNamesTheSourceAndWhatToDo) {
  // The first drop after the start: no stick is chosen yet.
  Soltar(Raiz(u'D') / "Fotos");
  ASSERT_TRUE(programa.OCopia);
  for (const auto& hilo : programa.DList) EXPECT_EQ(hilo->GetDFin(), 0) << "nothing queued";
  EXPECT_EQ(Aviso(),
            "Origen: FUENTE (D). No hay memorias de destino seleccionadas: seleccione una o más y "
            "vuelva a arrastrar los archivos.");
  // Only the source selected: it is no destination of itself.
  Seleccionar({u'D'});
  Soltar(Raiz(u'D') / "Fotos");
  EXPECT_NE(Aviso().find("No hay memorias de destino seleccionadas"), std::string::npos);
  EXPECT_TRUE(mensajes.empty());
}

TEST_F(AvisosTest, ADropFromAnotherVolumeSaysWhichIsTheSource) {
  Soltar(Raiz(u'D') / "Fotos");
  Seleccionar({u'E'});
  Soltar(Raiz(u'F') / "otra.bin");
  ASSERT_EQ(mensajes.size(), 1u);
  // The message is the one the program always gave; the notice below it says why.
  EXPECT_EQ(mensajes[0], u"Origen de copia no valido");
  EXPECT_EQ(platform::ToUtf8(avisos_con_mensaje[0]),
            "Esta copia lee desde FUENTE (D): arrastre los archivos desde ese volumen. Para "
            "copiar desde otro, cierre el programa y vuelva a abrirlo.");
  testing_support::TempFolder fuera;
  EscribirAzar(fs::path(fuera.path()) / "x.bin", 10, 3);
  programa.OCopia.reset();  // as before any source: names on no drive of the list
  Soltar(fs::path(fuera.path()) / "x.bin");
  ASSERT_EQ(mensajes.size(), 2u);
  EXPECT_EQ(mensajes[1], u"Origen de copia no valido");
}

TEST_F(AvisosTest, ADropSaysWhatItQueuedOrThatNothingWasNew) {
  Soltar(Raiz(u'D') / "Fotos");
  Seleccionar({u'E', u'F'});
  Soltar(Raiz(u'D') / "Fotos");
  // The folder and its file, for each of the two sticks.
  EXPECT_EQ(Aviso(), "Copia añadida: 4 copias para 2 memorias.");
  ASSERT_TRUE(testing_support::EsperarTrabajos(programa.DList));
  Seleccionar({u'E'});
  Soltar(Raiz(u'D') / "Fotos");
  EXPECT_EQ(Aviso(), "Nada que copiar: las memorias seleccionadas ya tienen lo arrastrado.");
}

TEST_F(AvisosTest, CopyListsThatHoldNothingSaySo) {
  testing_support::TempFolder carpeta;
  programa.RutaConfiguracion = carpeta.path() + "/x.cfg";
  Soltar(Raiz(u'D') / "Fotos");
  const std::string ruta = carpeta.path() + "/vacia.orsc";
  programa.GuardarLista(ruta);
  EXPECT_EQ(Aviso(), "La cola está vacía: la lista guardada no tiene nada que copiar (" + ruta +
                         ").");
  // A new run opens it.
  std::vector<std::shared_ptr<TDHilo>> hilos = programa.DList;
  programa.FormDestroy();
  for (const auto& hilo : hilos) ASSERT_TRUE(Esperar([&] { return hilo->Finished(); }));
  testing_support::VistaSimple otra_vista;
  TPrograma otro(otra_vista);
  otro.RutaConfiguracion = carpeta.path() + "/x.cfg";
  otro.FormCreate();
  ASSERT_TRUE(testing_support::EsperarIdentidades(otro.DList));
  otro.AbrirLista(ruta);
  EXPECT_EQ(platform::ToUtf8(otro.Aviso), "La lista de copia no tiene nada que copiar.");
  hilos = otro.DList;
  otro.FormDestroy();
  for (const auto& hilo : hilos) EXPECT_TRUE(Esperar([&] { return hilo->Finished(); }));
  programa.DList.clear();
  programa.OCopia.reset();
}

// A stopped copy says so on its rows at once: the word, and no speed or finish time.
TEST_F(AvisosTest, AStoppedCopySaysSoAtOnce) {
  Soltar(Raiz(u'D') / "Fotos");
  ASSERT_TRUE(testing_support::Detener(*programa.OCopia));
  Seleccionar({u'E'});
  Soltar(Raiz(u'D') / "Fotos");
  const auto E = programa.DList[Indice(u'E')];
  ASSERT_TRUE(Esperar([&] { return E->GetDFin() > 0; }));
  // The source, stopped since the drop, has written nothing: the stick has its whole job left.
  programa.ToolButtonContinuarDetenerClick();
  const TFila fila = programa.Fila(*E);
  ASSERT_GT(fila.TrabajoFin, 0);
  EXPECT_EQ(fila.TrabajoPos, 0);
  EXPECT_EQ(EstadoFila(fila), TEstadoFila::Detenido);
  EXPECT_EQ(LineaFila(fila).find(u"Termina"), std::u16string::npos);
  EXPECT_TRUE(Resumir(programa.Filas()).Detenida);
  EXPECT_NE(TextoResumen(Resumir(programa.Filas())).find(u"Detenida."), std::u16string::npos);
  // Continue takes every worker out of the stop, the source too.
  programa.ToolButtonContinuarDetenerClick();
  ASSERT_TRUE(testing_support::EsperarTrabajos(programa.DList));
  EXPECT_EQ(EstadoFila(programa.Fila(*programa.DList[Indice(u'E')])), TEstadoFila::Terminado);
}

}  // namespace
