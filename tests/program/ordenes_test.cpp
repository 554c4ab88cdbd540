// The program's commands run with no device list, as the command line runs them, on real
// loop-mounted volumes: each is told its drives and says what it did to each, and why not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/TPrograma.h"
#include "platform/drives.h"
#include "platform/locale.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/cerrar_programa.h"
#include "tests/support/esperar.h"
#include "tests/support/granja.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unidades_volumenes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CompararArboles;
using testing_support::EscribirAzar;
using testing_support::Esperar;
using testing_support::UnidadesEnVolumenes;

class OrdenesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unidades = std::make_unique<UnidadesEnVolumenes>(std::vector<UnidadesEnVolumenes::Unidad>{
        {u"D", u"FUENTE", 0xD0}, {u"E", u"UNO", 0xE0}, {u"F", u"DOS", 0xF0}, {u"G", u"TRES", 0x60}});
    if (!unidades->ok()) GTEST_SKIP() << unidades->error();
    EscribirAzar(Raiz(u'D') / "Fotos/a.bin", (3 << 20) + 17, 1);
    EscribirAzar(Raiz(u'D') / "Fotos/sub/b.txt", 1000, 2);
    // A failed operation shows once the worker's wait for it runs out.
    programa.Entorno->TiempoError = 500;
    programa.FormCreate();
    ASSERT_EQ(programa.DList.size(), 4u);
    ASSERT_TRUE(testing_support::EsperarIdentidades(programa.DList));
  }
  void TearDown() override {
    testing_support::CerrarPrograma(programa);
  }

  fs::path Raiz(char16_t letra) const { return unidades->Raiz(std::u16string(1, letra)); }
  std::shared_ptr<TDHilo> Hilo(char16_t letra) const {
    for (const auto& hilo : programa.DList) {
      if (hilo->GetAppRec().Letra == std::u16string(1, letra)) return hilo;
    }
    return nullptr;
  }
  TUnidades Hilos(std::initializer_list<char16_t> letras) const {
    TUnidades hilos;
    for (char16_t letra : letras) hilos.push_back(Hilo(letra));
    return hilos;
  }
  TResultadoCopia Copiar(const fs::path& ruta, const TUnidades& destinos) {
    return programa.Copiar({ruta.string()}, destinos, TModoCopia::Agregar, nullptr);
  }

  std::unique_ptr<UnidadesEnVolumenes> unidades;
  TPrograma programa;
};

TEST_F(OrdenesTest, ACopyGoesToTheDrivesItNamesAndSaysWhichItRefusedAndWhy) {
  // The first copy names the source, with or without destinations.
  const TResultadoCopia primera = Copiar(Raiz(u'D') / "Fotos/sub", {});
  EXPECT_EQ(primera.Origen, Hilo(u'D'));
  EXPECT_TRUE(primera.Aceptados.empty());
  EXPECT_NE(primera.Aviso.find(u"No hay memorias de destino"), std::u16string::npos);

  ASSERT_TRUE(unidades->SoloLectura(u"F", true));
  ASSERT_EQ(Copiar(Raiz(u'D') / "Fotos/sub", Hilos({u'F'})).Aceptados, Hilos({u'F'}));
  ASSERT_TRUE(Esperar([&] { return Hilo(u'F')->GetLEC() != 0; }));

  // Named out of order, the source and a drive in error among them.
  const TResultadoCopia copia = Copiar(Raiz(u'D') / "Fotos", Hilos({u'G', u'D', u'F', u'E'}));
  EXPECT_EQ(copia.Origen, Hilo(u'D'));
  EXPECT_EQ(copia.Aceptados, Hilos({u'E', u'G'}));
  ASSERT_EQ(copia.Rechazados.size(), 2u);
  EXPECT_EQ(copia.Rechazados[0].Unidad, Hilo(u'D'));
  EXPECT_NE(copia.Rechazados[0].Motivo.Espanol().find(u"es el origen"), std::u16string::npos);
  EXPECT_EQ(copia.Rechazados[1].Unidad, Hilo(u'F'));
  EXPECT_NE(copia.Rechazados[1].Motivo.Espanol().find(u"en error"), std::u16string::npos);
  EXPECT_NE(copia.Aviso.find(u"Copia añadida"), std::u16string::npos);
  ASSERT_TRUE(testing_support::EsperarTrabajos(Hilos({u'E', u'G'})));
  for (char16_t letra : {u'E', u'G'}) {
    EXPECT_EQ(CompararArboles(Raiz(u'D') / "Fotos", Raiz(letra) / "Fotos"), "")
        << static_cast<char>(letra);
  }
  EXPECT_FALSE(fs::exists(Raiz(u'F') / "Fotos"));

  // From another drive than the source: nothing is done, and the notice says why.
  EscribirAzar(Raiz(u'E') / "ajeno.bin", 100, 3);
  const TResultadoCopia ajena = Copiar(Raiz(u'E') / "ajeno.bin", Hilos({u'G'}));
  EXPECT_EQ(ajena.Origen, nullptr);
  EXPECT_TRUE(ajena.Aceptados.empty());
  EXPECT_NE(ajena.Aviso.find(u"Esta copia lee desde FUENTE"), std::u16string::npos);
  EXPECT_FALSE(fs::exists(Raiz(u'G') / "ajeno.bin"));
}

TEST_F(OrdenesTest, EachDrivesListingSaysWhetherItWasWrittenAndWhyNot) {
  ASSERT_TRUE(unidades->SoloLectura(u"F", true));
  const auto listados = programa.Listar(Hilos({u'F', u'E'}));
  ASSERT_EQ(listados.size(), 2u);
  EXPECT_EQ(listados[0].Unidad, Hilo(u'F'));
  EXPECT_FALSE(listados[0].Escrito);
  EXPECT_FALSE(listados[0].Motivo.empty());
  EXPECT_FALSE(fs::exists(listados[0].Ruta));
  EXPECT_EQ(listados[1].Unidad, Hilo(u'E'));
  EXPECT_TRUE(listados[1].Escrito) << std::string(listados[1].Motivo.begin(),
                                                  listados[1].Motivo.end());
  EXPECT_EQ(fs::path(listados[1].Ruta).parent_path(), Raiz(u'E'));
  EXPECT_TRUE(fs::is_regular_file(listados[1].Ruta));
  // Made again with nothing changed, it is written again all the same.
  const auto otra_vez = programa.Listar(Hilos({u'E'}));
  ASSERT_EQ(otra_vez.size(), 1u);
  EXPECT_TRUE(otra_vez[0].Escrito);
}

TEST_F(OrdenesTest, ACancelTakesOutOnlyTheDrivesItNames) {
  const auto E = Hilo(u'E');
  EXPECT_TRUE(programa.Cancelar({E}).empty());
  EXPECT_EQ(Hilo(u'E'), nullptr);
  EXPECT_EQ(programa.DList.size(), 3u);
  EXPECT_TRUE(Esperar([&] { return E->Finished(); }));
  // The rest still copy.
  ASSERT_EQ(Copiar(Raiz(u'D') / "Fotos", Hilos({u'F'})).Aceptados, Hilos({u'F'}));
  ASSERT_TRUE(testing_support::EsperarTrabajos(Hilos({u'F'})));
  EXPECT_EQ(CompararArboles(Raiz(u'D') / "Fotos", Raiz(u'F') / "Fotos"), "");
}

// Drives of a table: the system's own volume C, a fixed disk F, and D and E, removable.
class OrdenesDiscosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unidades->Put({u"C", "/", u"", 0xC0, platform::DRIVE_FIXED});
    for (const char* letra : {"D", "E", "F"}) {
      fs::create_directory(fs::path(carpeta.path()) / letra);
      unidades->Put({platform::FromUtf8(letra), carpeta.path() + "/" + letra, u"",
                     0xD0u + static_cast<std::uint32_t>(letra[0] - 'D'),
                     letra[0] == 'F' ? platform::DRIVE_FIXED : platform::DRIVE_REMOVABLE});
    }
    EscribirAzar(fs::path(carpeta.path()) / "D/a.bin", 1000, 1);
    platform::SetDrives(unidades);
    programa = std::make_unique<TPrograma>();
    programa->FormCreate();
    ASSERT_EQ(programa->DList.size(), 4u);
    ASSERT_EQ(programa->Copiar({Archivo()}, {}, TModoCopia::Agregar, nullptr).Origen, Letra(u'D'));
    ASSERT_TRUE(testing_support::Detener(*programa->OCopia));
  }
  void TearDown() override {
    testing_support::CerrarPrograma(*programa);
    programa.reset();
    platform::SetDrives(nullptr);
  }
  std::shared_ptr<TDHilo> Letra(char16_t l) const {
    for (const auto& hilo : programa->DList) {
      if (hilo->GetAppRec().Letra == std::u16string(1, l)) return hilo;
    }
    return nullptr;
  }
  std::string Archivo() const { return carpeta.path() + "/D/a.bin"; }
  // The destinations of the records queued so far.
  std::vector<std::vector<TIdDestino>> Cola() {
    std::vector<std::vector<TIdDestino>> destinos;
    for (const auto& rec : programa->OCopia->LockFList()) destinos.push_back(rec->DList);
    programa->OCopia->UnLockFList();
    return destinos;
  }

  testing_support::TempFolder carpeta;
  const std::shared_ptr<platform::FakeDrives> unidades = platform::MakeFakeDrives();
  std::unique_ptr<TPrograma> programa;
};

// The system's own volume is no destination, however it is named: nothing is queued for it.
TEST_F(OrdenesDiscosTest, TheSystemVolumeIsRefused) {
  const TResultadoCopia copia =
      programa->Copiar({Archivo()}, {Letra(u'C'), Letra(u'E')}, TModoCopia::Agregar, nullptr);
  EXPECT_EQ(copia.Aceptados, TUnidades{Letra(u'E')});
  ASSERT_EQ(copia.Rechazados.size(), 1u);
  EXPECT_EQ(copia.Rechazados[0].Unidad, Letra(u'C'));
  EXPECT_NE(copia.Rechazados[0].Motivo.Espanol().find(u"disco del sistema"), std::u16string::npos);
  EXPECT_EQ(Cola(), (std::vector<std::vector<TIdDestino>>{{Letra(u'E')->GetId()}}));
}

// A fixed disk is written only once the user confirms it, each time; a front end that asks
// nobody (the command line, which names its drives) has it written.
TEST_F(OrdenesDiscosTest, AFixedDiskIsWrittenOnlyWhenTheUserConfirmsIt) {
  std::vector<std::u16string> preguntas;
  bool respuesta = false;
  programa->Confirmar = [&](const std::u16string& pregunta) {
    preguntas.push_back(pregunta);
    return respuesta;
  };
  const TResultadoCopia negada =
      programa->Copiar({Archivo()}, {Letra(u'E'), Letra(u'F')}, TModoCopia::Agregar, nullptr);
  ASSERT_EQ(preguntas.size(), 1u);
  EXPECT_NE(preguntas[0].find(u"disco fijo"), std::u16string::npos);
  EXPECT_NE(preguntas[0].find(u"(F:)"), std::u16string::npos) << platform::ToUtf8(preguntas[0]);
  EXPECT_EQ(negada.Aceptados, TUnidades{Letra(u'E')});
  ASSERT_EQ(negada.Rechazados.size(), 1u);
  EXPECT_EQ(negada.Rechazados[0].Unidad, Letra(u'F'));
  const TIdDestino E = Letra(u'E')->GetId();
  const TIdDestino F = Letra(u'F')->GetId();
  EXPECT_EQ(Cola(), (std::vector<std::vector<TIdDestino>>{{E}}));

  // Only removable destinations: nobody is asked.
  respuesta = true;
  programa->Copiar({Archivo()}, {Letra(u'E')}, TModoCopia::Agregar, nullptr);
  EXPECT_EQ(preguntas.size(), 1u);
  const TResultadoCopia confirmada =
      programa->Copiar({Archivo()}, {Letra(u'F')}, TModoCopia::Agregar, nullptr);
  EXPECT_EQ(preguntas.size(), 2u);
  EXPECT_EQ(confirmada.Aceptados, TUnidades{Letra(u'F')});

  programa->Confirmar = nullptr;
  EXPECT_EQ(programa->Copiar({Archivo()}, {Letra(u'F')}, TModoCopia::Agregar, nullptr).Aceptados,
            TUnidades{Letra(u'F')});
  const std::vector<TIdDestino> ultimo = Cola().back();
  EXPECT_NE(std::find(ultimo.begin(), ultimo.end(), F), ultimo.end());
}

// A copy list names its sticks by serial. Opened when the serial of one answers from the
// system's disk and another's from a fixed disk the user will not have written, the list writes
// to neither; the others get their copies.
TEST_F(OrdenesDiscosTest, ACopyListWritesNeitherTheSystemDiskNorAnUnconfirmedFixedDisk) {
  programa->Confirmar = [](const std::u16string&) { return true; };
  ASSERT_EQ(programa->Copiar({Archivo()}, {Letra(u'E'), Letra(u'F')}, TModoCopia::Agregar,
                             nullptr)
                .Aceptados.size(),
            2u);
  const std::string lista = carpeta.path() + "/copia.orsc";
  programa->GuardarLista(lista);
  testing_support::CerrarPrograma(*programa);

  // E's serial now answers from a volume of the system's disk.
  unidades->Put({u"E", carpeta.path() + "/E", u"", 0xD1, platform::DRIVE_REMOVABLE, 512, true,
                 {}, /*System=*/true});
  programa = std::make_unique<TPrograma>();
  std::vector<std::u16string> preguntas;
  programa->Confirmar = [&](const std::u16string& pregunta) {
    preguntas.push_back(pregunta);
    return false;
  };
  programa->FormCreate();
  ASSERT_TRUE(testing_support::Detener(*Letra(u'D')));
  const TResultadoLista abierta = programa->AbrirLista(lista);
  EXPECT_EQ(preguntas.size(), 1u);
  EXPECT_TRUE(abierta.Destinos.empty());
  EXPECT_EQ(programa->OCopia, nullptr) << "nothing was queued";
  EXPECT_FALSE(fs::exists(fs::path(carpeta.path()) / "E/a.bin"));
  EXPECT_FALSE(fs::exists(fs::path(carpeta.path()) / "F/a.bin"));
  EXPECT_NE(programa->Aviso.find(u"nada que copiar"), std::u16string::npos)
      << platform::ToUtf8(programa->Aviso);
}

}  // namespace
