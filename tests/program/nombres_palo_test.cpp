// A drop onto an exFAT stick (through its FUSE driver) beside an ext4 one: every name the exFAT
// stick cannot hold, or takes for another of the job, is left out of its job and named with its
// reason before anything is written; everything else reaches it byte-identical, no file holds
// its twin's bytes, and the stick ends "Terminado con N omitidos", never verified as whole. The
// ext4 stick gets everything. A time the stick cannot hold is stored as the nearest it holds, and
// no later job copies that file again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "app/TPrograma.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/esperar.h"
#include "tests/support/granja.h"
#include "tests/support/unidades_volumenes.h"
#include "tests/support/vista_simple.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EscribirAzar;
using testing_support::Leer;
using testing_support::UnidadesEnVolumenes;

class NombresPaloTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unidades = std::make_unique<UnidadesEnVolumenes>(std::vector<UnidadesEnVolumenes::Unidad>{
        {u"D", u"FUENTE", 0xD0}, {u"E", u"EXFAT", 0xE0, 512, "exfat"},
        {u"F", u"EXT", 0xF0}});
    if (!unidades->ok()) GTEST_SKIP() << unidades->error();
    programa.FormCreate();
    ASSERT_EQ(programa.DList.size(), 3u);
    ASSERT_TRUE(testing_support::EsperarIdentidades(programa.DList));
    // The first drop, with nothing selected, makes D the source.
    Soltar({Raiz(u'D')});
    ASSERT_TRUE(programa.OCopia);
  }
  void TearDown() override {
    std::vector<std::shared_ptr<TDHilo>> hilos = programa.DList;
    // The settings are saved beside the tests as the program ends: a test's choice must not
    // become the next test's default.
    programa.NombresParecidos = false;
    programa.FormDestroy();
    for (const auto& hilo : hilos)
      EXPECT_TRUE(testing_support::Esperar([&] { return hilo->Finished(); }));
  }

  fs::path Raiz(char16_t letra) const { return unidades->Raiz(std::u16string(1, letra)); }
  std::shared_ptr<TDHilo> Hilo(char16_t letra) const {
    for (const auto& hilo : programa.DList)
      if (hilo->GetAppRec().Letra == std::u16string(1, letra)) return hilo;
    return nullptr;
  }
  void Seleccionar(std::initializer_list<char16_t> letras) {
    for (int i = 0; i < vista.Count(); ++i) {
      const std::u16string letra = programa.DList[i]->GetAppRec().Letra;
      vista.SetSelected(i, std::find(letras.begin(), letras.end(), letra[0]) != letras.end());
    }
  }
  void Soltar(const std::vector<fs::path>& rutas) {
    std::vector<std::string> nombres;
    for (const auto& ruta : rutas) nombres.push_back(ruta.string());
    programa.WMDropFiles(nombres);
  }
  std::map<std::u16string, std::u16string> Omisiones(char16_t letra) const {
    std::map<std::u16string, std::u16string> omisiones;
    for (const TOmision& o : programa.Omisiones(*Hilo(letra)))
      omisiones[o.DNombre] = o.Motivo.Espanol();
    return omisiones;
  }

  std::unique_ptr<UnidadesEnVolumenes> unidades;
  testing_support::VistaSimple vista;
  TPrograma programa{vista};
};

TEST_F(NombresPaloTest, WhatTheStickCannotHoldIsNamedAndEverythingElseArrives) {
  const fs::path lote = Raiz(u'D') / "Lote";
  EscribirAzar(lote / "bien.txt", 3000, 1);
  EscribirAzar(lote / "por qué?.txt", 100, 2);
  EscribirAzar(lote / "barra|.txt", 100, 3);
  EscribirAzar(lote / "mal\xff.txt", 100, 4);
  EscribirAzar(lote / "punto.", 100, 5);
  EscribirAzar(lote / "CON.txt", 100, 6);
  EscribirAzar(lote / "a.txt", 3000, 7);
  EscribirAzar(lote / "A.txt", 4000, 8);
  EscribirAzar(lote / "Carpeta/x.txt", 5000, 9);
  EscribirAzar(lote / "carpeta/x.txt", 6000, 10);
  EscribirAzar(lote / "dos:puntos/dentro.txt", 100, 11);
  EscribirAzar(lote / "año ñandú.txt", 2500, 12);
  EscribirAzar(lote / "grande.bin", (3 << 20) + 5, 13);

  Seleccionar({u'E', u'F'});
  Soltar({lote});
  ASSERT_TRUE(testing_support::EsperarTrabajos(programa.DList));

  std::map<std::u16string, std::u16string> esperadas = {
      {u"Lote\\por qué?.txt", u"nombre no permitido en exFAT: '?'"},
      {u"Lote\\barra|.txt", u"nombre no permitido en exFAT: '|'"},
      {std::u16string(u"Lote\\mal") + char16_t(0xDCFF) + u".txt",
       u"nombre no permitido en exFAT: no es UTF-8"},
      {u"Lote\\punto.", u"nombre no permitido en exFAT: acaba en punto o espacio"},
      {u"Lote\\CON.txt", u"nombre reservado en exFAT: 'CON.txt'"},
      {u"Lote\\dos:puntos", u"nombre no permitido en exFAT: ':'"},
      {u"Lote\\dos:puntos\\dentro.txt", u"su carpeta no se copia: 'Lote/dos:puntos'"},
  };
  // Of two names that differ only in case, the one met first is copied and the other named;
  // which is first is the source folder's order.
  std::map<std::u16string, std::u16string> omisiones = Omisiones(u'E');
  const bool a_omitido = omisiones.count(u"Lote\\a.txt") != 0;
  const std::string a = a_omitido ? "A.txt" : "a.txt";
  esperadas[a_omitido ? u"Lote\\a.txt" : u"Lote\\A.txt"] =
      a_omitido ? u"choca con 'Lote/A.txt' (mayúsculas)" : u"choca con 'Lote/a.txt' (mayúsculas)";
  const bool carpeta_omitida = omisiones.count(u"Lote\\carpeta") != 0;
  const std::string carpeta = carpeta_omitida ? "Carpeta" : "carpeta";
  const std::u16string otra = carpeta_omitida ? u"carpeta" : u"Carpeta";
  const std::u16string guardada = carpeta_omitida ? u"Carpeta" : u"carpeta";
  esperadas[u"Lote\\" + otra] = u"choca con 'Lote/" + guardada + u"' (mayúsculas)";
  esperadas[u"Lote\\" + otra + u"\\x.txt"] = u"su carpeta no se copia: 'Lote/" + otra + u"'";
  EXPECT_EQ(omisiones, esperadas);
  EXPECT_TRUE(Omisiones(u'F').empty());

  // Every other file is on the exFAT stick with its own bytes, and none left out is there.
  const fs::path palo = Raiz(u'E') / "Lote";
  for (const std::string& nombre : {std::string("bien.txt"), a, carpeta + "/x.txt",
                                   std::string("año ñandú.txt"), std::string("grande.bin")})
    EXPECT_TRUE(Leer(palo / nombre) == Leer(lote / nombre)) << nombre;
  std::size_t archivos = 0;
  for (const auto& entrada : fs::recursive_directory_iterator(palo)) {
    if (!entrada.is_regular_file()) continue;
    ++archivos;
    const fs::path relativo = fs::relative(entrada.path(), palo);
    EXPECT_TRUE(Leer(entrada.path()) == Leer(lote / relativo)) << relativo;
  }
  EXPECT_EQ(archivos, 5u);
  EXPECT_EQ(testing_support::CompararArboles(lote, Raiz(u'F') / "Lote"), "");

  const TFila exfat = programa.Fila(*Hilo(u'E')), ext4 = programa.Fila(*Hilo(u'F'));
  EXPECT_EQ(EstadoFila(exfat), TEstadoFila::ConOmisiones);
  EXPECT_EQ(PalabraFila(exfat), u"Terminado con 10 omitidos");
  EXPECT_EQ(EstadoFila(ext4), TEstadoFila::Terminado);
  EXPECT_EQ(PalabraFila(ext4), u"Verificado: puede retirarse");
  EXPECT_NE(programa.Aviso.find(u"10 copias omitidas"), std::u16string::npos)
      << std::string(programa.Aviso.begin(), programa.Aviso.end());

  // A later job's A.txt would replace the a.txt of an earlier one on the stick: left out.
  EscribirAzar(Raiz(u'D') / "Otra/a.txt", 700, 14);
  Seleccionar({u'E'});
  Soltar({Raiz(u'D') / "Otra"});
  ASSERT_TRUE(testing_support::EsperarTrabajos(programa.DList));
  fs::rename(Raiz(u'D') / "Otra/a.txt", Raiz(u'D') / "Otra/A.txt");
  EscribirAzar(Raiz(u'D') / "Otra/A.txt", 900, 15);
  Soltar({Raiz(u'D') / "Otra/A.txt"});
  ASSERT_TRUE(testing_support::EsperarTrabajos(programa.DList));
  EXPECT_EQ(Omisiones(u'E'),
            (std::map<std::u16string, std::u16string>{
                {u"Otra\\A.txt", u"choca con 'a.txt', que ya está en la memoria (mayúsculas)"}}));
  EXPECT_EQ(fs::file_size(Raiz(u'E') / "Otra/a.txt"), 700u);
}

// Times before 1980 or after 2107 do not fit an exFAT stick: the copy gets the nearest one it
// holds, and a later job takes it for the same file instead of copying it again.
TEST_F(NombresPaloTest, AFileWithATimeTheStickCannotHoldIsNotCopiedAgainByEveryJob) {
  const fs::path viejo = Raiz(u'D') / "Tiempos";
  const struct {
    const char* nombre;
    time_t segundos;
  } casos[] = {{"1970.txt", 86400}, {"2150.txt", 5680281600}, {"2020.txt", 1588328130}};
  for (const auto& caso : casos) {
    EscribirAzar(viejo / caso.nombre, 1000, 1);
    const struct timespec tiempos[2] = {{caso.segundos, 0}, {caso.segundos, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (viejo / caso.nombre).c_str(), tiempos, 0), 0);
  }
  Seleccionar({u'E'});
  Soltar({viejo});
  ASSERT_TRUE(testing_support::EsperarTrabajos(programa.DList));
  for (const auto& caso : casos)
    EXPECT_TRUE(Leer(Raiz(u'E') / "Tiempos" / caso.nombre) == Leer(viejo / caso.nombre));
  Soltar({viejo});
  EXPECT_EQ(programa.Aviso, u"Nada que copiar: las memorias seleccionadas ya tienen lo arrastrado.");
}

// With look-alike names on, what Windows file systems cannot hold reaches every stick of the job
// under the same look-alike, nothing is left out, and later drops know the copies: by their
// files, and by the listing once a copy is deleted.
TEST_F(NombresPaloTest, LookAlikeNamesReachEveryStickAndLaterDropsKnowThem) {
  programa.NombresParecidos = true;
  const fs::path raros = Raiz(u'D') / "Raros";
  EscribirAzar(raros / "por qué?.txt", 1000, 1);
  EscribirAzar(raros / "a:b" / "fin.", 2000, 2);
  EscribirAzar(raros / "normal.txt", 3000, 3);
  Seleccionar({u'E', u'F'});
  Soltar({raros});
  ASSERT_TRUE(testing_support::EsperarTrabajos(programa.DList));
  const struct {
    fs::path origen, copia;
  } casos[] = {
      {"por qué?.txt", "por qué\uFF1F.txt"},
      {fs::path("a:b") / "fin.", fs::path("a\uFF1Ab") / "fin\uFF0E"},
      {"normal.txt", "normal.txt"},
  };
  for (char16_t letra : {u'E', u'F'}) {
    SCOPED_TRACE(static_cast<char>(letra));
    EXPECT_TRUE(Omisiones(letra).empty());
    EXPECT_EQ(EstadoFila(programa.Fila(*Hilo(letra))), TEstadoFila::Terminado);
    for (const auto& caso : casos) {
      EXPECT_EQ(Leer(Raiz(letra) / "Raros" / caso.copia), Leer(raros / caso.origen)) << caso.copia;
    }
    EXPECT_FALSE(fs::exists(Raiz(letra) / "Raros" / "por qué?.txt"));
  }
  Soltar({raros});
  EXPECT_EQ(programa.Aviso, u"Nada que copiar: las memorias seleccionadas ya tienen lo arrastrado.");

  // Listed, then deleted on the stick: the listing keeps it from being copied again.
  Seleccionar({u'F'});
  programa.ToolButtonListarClick();
  ASSERT_TRUE(testing_support::EsperarTrabajos(programa.DList));
  fs::remove(Raiz(u'F') / "Raros" / casos[0].copia);
  Soltar({raros});
  EXPECT_EQ(programa.Aviso, u"Nada que copiar: las memorias seleccionadas ya tienen lo arrastrado.");
  EXPECT_FALSE(fs::exists(Raiz(u'F') / "Raros" / casos[0].copia));
}

}  // namespace
