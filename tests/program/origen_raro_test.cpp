// A dropped folder holding what is not a plain file or folder, or what cannot be read: a link
// that stays inside the drop is copied as what it leads to; a link out of it (a system file, the
// source's root), a link back to a folder that holds it, a broken link and a FIFO are not copied;
// a folder that cannot be listed is not created empty, and a file that cannot be opened is given
// up after its tries. Each is named on every stick with its reason, every other file arrives
// byte-identical, nothing stands in for what was left out, and the sticks end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "app/FilaDispositivo.h"
#include "app/TPrograma.h"
#include "app/TextoError.h"
#include "platform/errors.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/entorno_fallos.h"
#include "tests/support/esperar.h"
#include "tests/support/unidades_volumenes.h"
#include "tests/support/vista_simple.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EscribirAzar;
using testing_support::Leer;
using testing_support::UnidadesEnVolumenes;

std::string Utf8(const std::u16string& texto) { return fs::path(texto).string(); }

// Every entry below root, by its path from root, with a mark for what is not a plain file.
std::set<std::string> Entradas(const fs::path& root) {
  std::set<std::string> entradas;
  for (const auto& entrada : fs::recursive_directory_iterator(root)) {
    std::string nombre = fs::relative(entrada.path(), root).string();
    if (nombre == "lost+found" || nombre.starts_with("lost+found/") ||
        nombre.starts_with("orsanta")) {
      continue;
    }
    if (entrada.is_symlink()) nombre += " (link)";
    else if (entrada.is_directory()) nombre += "/";
    else if (!entrada.is_regular_file()) nombre += " (special)";
    entradas.insert(nombre);
  }
  return entradas;
}

TEST(OrigenRaroTest, WhatIsNotAFileOrCannotBeReadIsNamedOnEveryStick) {
  UnidadesEnVolumenes unidades({{u"D", u"FUENTE", 0xD0}, {u"E", u"UNO", 0xE0},
                                {u"F", u"DOS", 0xF0, 4096}});
  if (!unidades.ok()) GTEST_SKIP() << unidades.error();
  auto entorno = std::make_shared<testing_support::EntornoFallos>();
  testing_support::VistaSimple vista;
  TPrograma programa{vista, entorno};
  programa.FormCreate();
  programa.Entorno->TiempoError = 300;
  ASSERT_EQ(programa.DList.size(), 3u);
  ASSERT_TRUE(testing_support::EsperarIdentidades(programa.DList));

  const fs::path fuente = unidades.Raiz(u"D");
  const fs::path lote = fuente / "Lote";
  EscribirAzar(lote / "bien.txt", 3000, 1);
  EscribirAzar(lote / "sub" / "dentro.bin", 5000, 2);
  EscribirAzar(lote / "ilegible.bin", (3 << 20) + 5, 3);
  EscribirAzar(lote / "cerrada" / "oculto.txt", 100, 4);
  EscribirAzar(fuente / "fuera" / "grande.bin", 1 << 20, 5);
  fs::create_symlink("sub/dentro.bin", lote / "enlace_archivo");
  fs::create_directory_symlink("sub", lote / "enlace_carpeta");
  fs::create_symlink("/etc/hostname", lote / "sistema");
  fs::create_directory_symlink(fuente, lote / "raiz");
  fs::create_directory_symlink("..", lote / "sub" / "arriba");
  fs::create_symlink("nada", lote / "roto");
  ASSERT_EQ(mkfifo((lote / "tubo").c_str(), 0644), 0);
  entorno->FallarListado((lote / "cerrada").string(), platform::ERROR_ACCESS_DENIED);
  entorno->FallarCreacion((lote / "ilegible.bin").string(), platform::ERROR_ACCESS_DENIED);

  // The first drop, with nothing selected, makes D the source; the second copies to both sticks.
  for (int i = 0; i < vista.Count(); ++i) vista.SetSelected(i, false);
  programa.WMDropFiles({fuente.string()});
  ASSERT_TRUE(programa.OCopia);
  for (int i = 0; i < vista.Count(); ++i) {
    vista.SetSelected(i, programa.DList[i]->GetAppRec().Letra != u"D");
  }
  programa.WMDropFiles({lote.string()});
  EXPECT_NE(programa.Aviso.find(u"7 entradas del origen no se copian"), std::u16string::npos)
      << Utf8(programa.Aviso);
  ASSERT_TRUE(testing_support::EsperarTrabajos(programa.DList));

  const std::string motivo_hostname =
      "enlace a '" + fs::canonical("/etc/hostname").string() + "', fuera de lo arrastrado";
  const std::map<std::string, std::string> esperadas = {
      {"Lote\\sistema", motivo_hostname},
      {"Lote\\raiz", "enlace a '" + fs::canonical(fuente).string() + "', fuera de lo arrastrado"},
      {"Lote\\sub\\arriba", "enlace a una carpeta que lo contiene"},
      {"Lote\\enlace_carpeta\\arriba", "enlace a una carpeta que lo contiene"},
      {"Lote\\roto", "enlace roto"},
      {"Lote\\tubo", "no es un archivo ni una carpeta (tubería, socket o dispositivo)"},
      {"Lote\\cerrada", "no se pudo leer la carpeta: " + Utf8(MensajeError(platform::ERROR_ACCESS_DENIED))},
      {"Lote\\ilegible.bin",
       "no se pudo leer en el origen: " + Utf8(MensajeError(platform::ERROR_ACCESS_DENIED))},
  };
  const std::set<std::string> copiadas = {
      "Lote/",          "Lote/bien.txt",       "Lote/sub/",
      "Lote/sub/dentro.bin", "Lote/enlace_archivo", "Lote/enlace_carpeta/",
      "Lote/enlace_carpeta/dentro.bin"};
  for (const auto& hilo : programa.DList) {
    if (hilo == programa.OCopia) continue;
    const std::string letra = Utf8(hilo->GetAppRec().Letra);
    SCOPED_TRACE("stick " + letra);
    std::map<std::string, std::string> omisiones;
    for (const TOmision& o : programa.Omisiones(*hilo))
      omisiones[Utf8(o.DNombre)] = Utf8(o.Motivo.Espanol());
    EXPECT_EQ(omisiones, esperadas);
    const TFila fila = programa.Fila(*hilo);
    EXPECT_EQ(EstadoFila(fila), TEstadoFila::ConOmisiones);
    EXPECT_EQ(PalabraFila(fila), u"Terminado con 8 omitidos") << Utf8(PalabraFila(fila));

    const fs::path palo = unidades.Raiz(hilo->GetAppRec().Letra);
    EXPECT_EQ(Entradas(palo), copiadas);
    EXPECT_EQ(Leer(palo / "Lote" / "bien.txt"), Leer(lote / "bien.txt"));
    for (const char* copia : {"sub/dentro.bin", "enlace_archivo", "enlace_carpeta/dentro.bin"}) {
      EXPECT_EQ(Leer(palo / "Lote" / copia), Leer(lote / "sub" / "dentro.bin")) << copia;
    }
  }
  programa.FormDestroy();
}

}  // namespace
