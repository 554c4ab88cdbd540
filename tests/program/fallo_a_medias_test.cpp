// A stick whose writes fail half-way through a copy, on real loop-mounted volumes: its row,
// /status.json and the job's record tell what is on it (the files that reached it, their bytes,
// its free space as the file system gives it) and claim no speed or finish time.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/FilaDispositivo.h"
#include "app/LineaDispositivo.h"
#include "app/TPrograma.h"
#include "app/TallaStr.h"
#include "app/UnidadJson.h"
#include "platform/locale.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/cerrar_programa.h"
#include "tests/support/entorno_fallos.h"
#include "tests/support/esperar.h"
#include "tests/support/granja.h"
#include "tests/support/json_prueba.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unidades_volumenes.h"
#include "web/EstadoJson.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Esperar;

constexpr int kArchivos = 6;

std::int64_t LibreDf(const fs::path& raiz) {
  struct statvfs v {};
  if (statvfs(raiz.c_str(), &v) != 0) return -1;
  return static_cast<std::int64_t>(v.f_bavail) * static_cast<std::int64_t>(v.f_frsize);
}

// The record of informe.jsonl written for the stick of that serial.
std::optional<testing_support::ValorJson> Registro(const fs::path& carpeta,
                                                  const std::string& serie) {
  std::ifstream informe(carpeta / "informe.jsonl");
  std::string linea;
  std::optional<testing_support::ValorJson> hallado;
  while (std::getline(informe, linea)) {
    std::optional<testing_support::ValorJson> registro = testing_support::LeerJson(linea);
    if (registro && registro->Texto("serial") == serie) hallado = registro;
  }
  return hallado;
}

TEST(FalloAMediasTest, RowStatusAndRecordTellWhatIsOnTheStick) {
  platform::SetLocaleForTests(platform::LocaleFormat{});
  testing_support::UnidadesEnVolumenes unidades(
      {{u"D", u"FUENTE", 0xD0}, {u"E", u"SANA", 0xE0}, {u"F", u"ROTA", 0xF0}});
  if (!unidades.ok()) GTEST_SKIP() << unidades.error();
  const fs::path trabajo = unidades.Raiz(u"D") / "Trabajo";
  for (int i = 0; i < kArchivos; ++i) {
    testing_support::EscribirAzar(trabajo / ("f" + std::to_string(i) + ".bin"),
                                  (1 << 20) + 17 * i, static_cast<unsigned>(i + 1));
  }
  // F's write of the fourth file fails: the files before it are whole on F.
  auto fallos = std::make_shared<testing_support::EntornoFallos>();
  fallos->FallarTransferencia(
      unidades.Raiz(u"F").string() + "/" + testing_support::Temporal("Trabajo/f3.bin"), 1, true,
      platform::ERROR_GEN_FAILURE);
  testing_support::TempFolder informes;
  TPrograma programa(fallos);
  programa.Entorno->TiempoError = 500;
  programa.Entorno->Verificar = true;
  programa.Informe = TInformeTrabajos(informes.path());
  programa.FormCreate();
  ASSERT_TRUE(testing_support::EsperarIdentidades(programa.DList));
  const auto hilo = [&](const std::u16string& letra) {
    for (const auto& h : programa.DList)
      if (h->GetAppRec().Letra == letra) return h;
    return std::shared_ptr<TDHilo>();
  };
  const auto E = hilo(u"E"), F = hilo(u"F");
  ASSERT_EQ(programa.Copiar({trabajo.string()}, {}, TModoCopia::Agregar, nullptr).Origen,
            hilo(u"D"));
  ASSERT_EQ(programa.Copiar({trabajo.string()}, {E, F}, TModoCopia::Agregar, nullptr)
                .Aceptados.size(),
            2u);
  ASSERT_TRUE(Esperar(
      [&] {
        programa.TimerVTimer();
        const TInstantanea e = E->GetInstantanea(), f = F->GetInstantanea();
        return e.Estado == TEstado::Terminado && f.Estado == TEstado::Fallido &&
               Registro(informes.path(), "000000F0").has_value();
      },
      std::chrono::seconds(30)))
      << int(E->GetInstantanea().Estado) << " " << int(F->GetInstantanea().Estado) << " "
      << F->GetInstantanea().LEC;
  for (int i = 0; i < 5; ++i) programa.TimerVTimer();

  // What reached F: whole files, the failed one absent.
  int archivos = 0;
  std::int64_t bytes = 0;
  for (const auto& entrada : fs::recursive_directory_iterator(unidades.Raiz(u"F") / "Trabajo")) {
    if (!entrada.is_regular_file()) continue;
    ++archivos;
    bytes += static_cast<std::int64_t>(entrada.file_size());
  }
  // The failed file may come at any place of the job (the source's folder order).
  EXPECT_LT(archivos, kArchivos);

  const std::optional<testing_support::ValorJson> registro =
      Registro(informes.path(), "000000F0");
  ASSERT_TRUE(registro.has_value());
  EXPECT_EQ(registro->Texto("result"), "failed");
  EXPECT_EQ(registro->Entero("files"), archivos);
  EXPECT_EQ(registro->Entero("bytes"), bytes);

  // Read once the job ended: the file system may have given a block or two to its own records
  // since, but not the job's megabytes.
  const TFila fila = programa.Fila(*F);
  EXPECT_NEAR(fila.Foto.Capacidad.Bytes, LibreDf(unidades.Raiz(u"F")), 64 << 10);
  EXPECT_FALSE(fila.Foto.Capacidad.Faltan);
  const std::u16string linea = LineaFila(fila);
  EXPECT_NE(linea.find(u" Libre " + TallaStr(fila.Foto.Capacidad.Bytes)), std::u16string::npos)
      << platform::ToUtf8(linea);
  EXPECT_EQ(linea.find(u"Termina"), std::u16string::npos) << platform::ToUtf8(linea);

  const std::optional<testing_support::ValorJson> estado =
      testing_support::LeerJson(EstadoDispositivosJson(programa));
  ASSERT_TRUE(estado.has_value());
  const testing_support::ValorJson* f = nullptr;
  for (const auto& unidad : estado->Miembro("drives")->lista)
    if (unidad.Texto("serial") == "000000F0") f = &unidad;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Texto("state"), "failed");
  EXPECT_EQ(f->Entero("speed"), 0);
  EXPECT_TRUE(f->Miembro("finish")->EsNulo());
  EXPECT_EQ(f->Entero("free"), fila.Foto.EspacioLibre);
  EXPECT_NEAR(fila.Foto.EspacioLibre, LibreDf(unidades.Raiz(u"F")), 64 << 10);

  // The healthy stick holds all of it, and its record says so.
  const std::optional<testing_support::ValorJson> sana = Registro(informes.path(), "000000E0");
  ASSERT_TRUE(sana.has_value());
  EXPECT_EQ(sana->Texto("result"), "verified");
  EXPECT_EQ(sana->Entero("files"), kArchivos);
  testing_support::CerrarPrograma(programa);
  platform::ResetLocale();
}

}  // namespace
