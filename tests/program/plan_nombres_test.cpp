// The entries of a drop planned against one stick's file system before anything is written:
// each one it cannot hold is left out with its reason in words, and what a folder left out
// holds goes with it; everything else is given.
#include "app/PlanNombres.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/env.h"
#include "platform/files.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/scoped_drives.h"
#include "tests/support/temp_folder.h"

namespace {

TFRec Archivo(const std::u16string& nombre, std::int64_t talla = 10) {
  TFRec rec;
  rec.ONombre = rec.DNombre = nombre;
  rec.Talla = talla;
  rec.Atributos = platform::FILE_ATTRIBUTE_NORMAL;
  return rec;
}

TFRec Carpeta(const std::u16string& nombre) {
  TFRec rec = Archivo(nombre, 0);
  rec.Atributos = platform::FILE_ATTRIBUTE_DIRECTORY;
  return rec;
}

TEST(PlanNombres, EachEntryAStickCannotHoldIsLeftOutWithItsReason) {
  const struct {
    TFRec rec;
    const char16_t* fat32;  // the reason on a FAT32 stick, empty: given
    const char16_t* ext4;
  } casos[] = {
      {Carpeta(u"Fotos"), u"", u""},
      {Archivo(u"Fotos\\bien.txt"), u"", u""},
      {Archivo(u"Fotos\\por qué?.txt"), u"nombre no permitido en FAT32: '?'", u""},
      {Archivo(u"Fotos\\a\x01.txt"), u"nombre no permitido en FAT32: un carácter de control",
       u""},
      {Archivo(u"Fotos\\CON.txt"), u"nombre reservado en FAT32: 'CON.txt'", u""},
      {Archivo(u"Fotos\\fin."), u"nombre no permitido en FAT32: acaba en punto o espacio", u""},
      {Archivo(std::u16string(u"Fotos\\mal") + char16_t(0xDCFF)),
       u"nombre no permitido en FAT32: no es UTF-8", u""},
      {Archivo(u"Fotos\\disco.iso", 5LL << 30), u"mayor de 4 GiB, el límite de FAT32", u""},
      {Archivo(u"Fotos\\justo.iso", (4LL << 30) - 1), u"", u""},
      {Archivo(u"Fotos\\a.txt"), u"", u""},
      {Archivo(u"Fotos\\A.txt"), u"choca con 'Fotos/a.txt' (mayúsculas)", u""},
      {Carpeta(u"Fotos\\Viaje"), u"", u""},
      {Archivo(u"Fotos\\Viaje\\x.txt"), u"", u""},
      {Carpeta(u"Fotos\\viaje"), u"choca con 'Fotos/Viaje' (mayúsculas)", u""},
      {Archivo(u"Fotos\\viaje\\x.txt"), u"su carpeta no se copia: 'Fotos/viaje'", u""},
      {Carpeta(u"Fotos\\mal:carpeta"), u"nombre no permitido en FAT32: ':'", u""},
      {Archivo(u"Fotos\\mal:carpeta\\hondo\\y.txt"), u"su carpeta no se copia: 'Fotos/mal:carpeta'",
       u""},
      // Dropped without its folder: the folder's name is named.
      {Archivo(u"otra:carpeta\\z.txt"), u"nombre no permitido en FAT32: ':' en 'otra:carpeta'",
       u""},
  };
  auto env = platform::DefaultEnv();
  TPlanNombres fat32(ReglasDe("vfat"), *env, platform::kInvalidHandle);
  TPlanNombres ext4(ReglasDe("ext4"), *env, platform::kInvalidHandle);
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.rec.DNombre.begin(), caso.rec.DNombre.end()));
    EXPECT_EQ(fat32.Motivo(caso.rec).Espanol(), caso.fat32);
    EXPECT_EQ(ext4.Motivo(caso.rec).Espanol(), caso.ext4);
  }
}

// A stick that ignores case, holding `a.txt` from another job: a job's `A.txt` would replace it.
// The same name is the same file, written again as any other.
TEST(PlanNombres, AFileTheStickHoldsUnderTheNameInAnotherCaseIsNotReplaced) {
  testing_support::TempFolder palo;
  ASSERT_TRUE(palo.ok());
  testing_support::EscribirAzar(std::filesystem::path(palo.path()) / "d/a.txt", 10, 1);
  testing_support::EscribirAzar(std::filesystem::path(palo.path()) / "d/b.txt", 10, 2);
  testing_support::ScopedFakeDrives unidades;
  unidades.Put(u'E', palo.path());
  auto env = platform::DefaultEnv();
  const platform::Handle raiz = env->OpenVolumeRoot(palo.path());
  ASSERT_NE(raiz, platform::kInvalidHandle);
  TPlanNombres plan(ReglasDe("exfat"), *env, raiz);
  EXPECT_EQ(plan.Motivo(Archivo(u"d\\A.txt")).Espanol(),
            u"choca con 'a.txt', que ya está en la memoria (mayúsculas)");
  EXPECT_TRUE(plan.Motivo(Archivo(u"d\\b.txt")).Vacio());
  EXPECT_TRUE(plan.Motivo(Archivo(u"d\\c.txt")).Vacio());
  EXPECT_TRUE(plan.Motivo(Archivo(u"nueva\\a.txt")).Vacio());
  env->CloseHandle(raiz);
}

}  // namespace
