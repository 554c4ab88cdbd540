// What each stick's file system can hold: the names it refuses and why, the names it takes for
// one, its largest file and the times it stores.
#include "records/ReglasNombres.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Repetir(char16_t c, std::size_t n) { return std::u16string(n, c); }

TEST(ReglasNombres, EachFileSystemRefusesWhatItCannotHoldAndNamesWhy) {
  const TReglasNombres fat = ReglasDe("vfat"), exfat = ReglasDe("exfat"), ntfs = ReglasDe("ntfs"),
                       ext4 = ReglasDe("ext4");
  const struct {
    const char* caso;
    std::u16string nombre;
    TFaltaNombre fat, ntfs, ext4;
    char16_t caracter = 0;
    std::u16string parte = {};
  } casos[] = {
      {"plain", u"carpeta\\a b.txt", TFaltaNombre::Ninguna, TFaltaNombre::Ninguna,
       TFaltaNombre::Ninguna},
      {"accents and a pair", u"año ñandú \U0001F600.txt", TFaltaNombre::Ninguna,
       TFaltaNombre::Ninguna, TFaltaNombre::Ninguna},
      {"question mark", u"d\\por qué?.txt", TFaltaNombre::Caracter, TFaltaNombre::Caracter,
       TFaltaNombre::Ninguna, u'?', u"por qué?.txt"},
      {"colon in a folder", u"a:b\\x.txt", TFaltaNombre::Caracter, TFaltaNombre::Caracter,
       TFaltaNombre::Ninguna, u':', u"a:b"},
      {"star", u"*.txt", TFaltaNombre::Caracter, TFaltaNombre::Caracter, TFaltaNombre::Ninguna,
       u'*'},
      {"quote", u"\"x\"", TFaltaNombre::Caracter, TFaltaNombre::Caracter, TFaltaNombre::Ninguna,
       u'"'},
      {"less than", u"a<b", TFaltaNombre::Caracter, TFaltaNombre::Caracter,
       TFaltaNombre::Ninguna, u'<'},
      {"greater than", u"a>b", TFaltaNombre::Caracter, TFaltaNombre::Caracter,
       TFaltaNombre::Ninguna, u'>'},
      {"bar", u"a|b", TFaltaNombre::Caracter, TFaltaNombre::Caracter, TFaltaNombre::Ninguna,
       u'|'},
      {"backslash inside a Linux name", std::u16string(u"a") + char16_t(0xDC5C) + u"b",
       TFaltaNombre::Caracter, TFaltaNombre::Caracter, TFaltaNombre::Ninguna, u'\\'},
      {"control character", u"a\x01" u"b", TFaltaNombre::Caracter, TFaltaNombre::Caracter,
       TFaltaNombre::Ninguna, u'\x01'},
      {"tab", u"a\tb", TFaltaNombre::Caracter, TFaltaNombre::Caracter, TFaltaNombre::Ninguna,
       u'\t'},
      {"bytes that are no UTF-8", std::u16string(u"a") + char16_t(0xDCFF),
       TFaltaNombre::NoUnicode, TFaltaNombre::NoUnicode, TFaltaNombre::Ninguna},
      {"trailing dot", u"x.", TFaltaNombre::FinalPunto, TFaltaNombre::FinalPunto,
       TFaltaNombre::Ninguna},
      {"trailing space", u"x ", TFaltaNombre::FinalPunto, TFaltaNombre::FinalPunto,
       TFaltaNombre::Ninguna},
      {"leading dot", u".oculto", TFaltaNombre::Ninguna, TFaltaNombre::Ninguna,
       TFaltaNombre::Ninguna},
      {"reserved", u"CON", TFaltaNombre::Reservado, TFaltaNombre::Reservado,
       TFaltaNombre::Ninguna},
      {"reserved with an extension", u"d\\nul.txt", TFaltaNombre::Reservado,
       TFaltaNombre::Reservado, TFaltaNombre::Ninguna, 0, u"nul.txt"},
      {"reserved port", u"Com1.tar.gz", TFaltaNombre::Reservado, TFaltaNombre::Reservado,
       TFaltaNombre::Ninguna},
      {"no port number", u"COM0", TFaltaNombre::Ninguna, TFaltaNombre::Ninguna,
       TFaltaNombre::Ninguna},
      {"longer word", u"CONSOLA.txt", TFaltaNombre::Ninguna, TFaltaNombre::Ninguna,
       TFaltaNombre::Ninguna},
      {"255 units", Repetir(u'é', 255), TFaltaNombre::Ninguna, TFaltaNombre::Ninguna,
       TFaltaNombre::Largo},
      {"256 units", Repetir(u'a', 256), TFaltaNombre::Largo, TFaltaNombre::Largo,
       TFaltaNombre::Largo},
      {"a pair counts two units", Repetir(u'\xD83D', 1) + u"\xDE00" + Repetir(u'a', 254),
       TFaltaNombre::Largo, TFaltaNombre::Largo, TFaltaNombre::Largo},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const TProblemaNombre en_fat = RevisarNombre(fat, c.nombre);
    EXPECT_EQ(en_fat.Falta, c.fat);
    EXPECT_EQ(RevisarNombre(exfat, c.nombre).Falta, c.fat);
    EXPECT_EQ(RevisarNombre(ntfs, c.nombre).Falta, c.ntfs);
    EXPECT_EQ(RevisarNombre(ext4, c.nombre).Falta, c.ext4);
    if (c.fat == TFaltaNombre::Caracter) {
      EXPECT_EQ(en_fat.Caracter, c.caracter);
    }
    if (!c.parte.empty()) {
      EXPECT_EQ(en_fat.Nombre, c.parte);
    }
  }
}

// A FUSE volume whose type could not be told gets the names exFAT and NTFS can both hold, and
// no size limit of FAT32.
TEST(ReglasNombres, AFuseVolumeOfUnknownTypeTakesTheNamesBothItsDriversHold) {
  for (const char* tipo : {"fuseblk", "fuse"}) {
    const TReglasNombres reglas = ReglasDe(tipo);
    EXPECT_TRUE(reglas.IgnoraMayusculas) << tipo;
    EXPECT_EQ(RevisarNombre(reglas, u"por qué?.txt").Falta, TFaltaNombre::Caracter) << tipo;
    EXPECT_EQ(RevisarNombre(reglas, u"año.txt").Falta, TFaltaNombre::Ninguna) << tipo;
    EXPECT_EQ(reglas.MaxTalla, INT64_MAX) << tipo;
  }
}

// What Windows file systems cannot hold becomes a look-alike that every one of them holds;
// the rest of the path, separators included, stays as it is.
TEST(ReglasNombres, ALookAlikeNameHoldsWhatWindowsFileSystemsRefuse) {
  const struct {
    std::u16string nombre, parecido;
  } casos[] = {
      {u"carpeta\\a b.txt", u"carpeta\\a b.txt"},
      {u"d\\por qué?.txt", u"d\\por qu\u00e9\uFF1F.txt"},
      {u"a:b\\x*y\"z<>|.txt", u"a\uFF1Ab\\x\uFF0Ay\uFF02z\uFF1C\uFF1E\uFF5C.txt"},
      {u"tab\tnl\x01.txt", u"tab\u2409nl\u2401.txt"},
      {u"fin.\\fin \\a..", u"fin\uFF0E\\fin\u2420\\a.\uFF0E"},
      {u"barra\xDC5C" u"dentro", u"barra\uFF3Cdentro"},
  };
  const TReglasNombres exfat = ReglasDe("exfat");
  for (const auto& caso : casos) {
    const std::u16string parecido = NombreParecido(caso.nombre);
    EXPECT_EQ(parecido, caso.parecido);
    EXPECT_EQ(RevisarNombre(exfat, parecido).Falta, TFaltaNombre::Ninguna);
    EXPECT_EQ(NombreParecido(parecido), parecido) << "a look-alike is its own";
  }
}

TEST(ReglasNombres, CaseIsIgnoredWhereTheFileSystemIgnoresIt) {
  EXPECT_TRUE(ReglasDe("vfat").IgnoraMayusculas);
  EXPECT_TRUE(ReglasDe("exfat").IgnoraMayusculas);
  EXPECT_TRUE(ReglasDe("ntfs").IgnoraMayusculas);
  EXPECT_FALSE(ReglasDe("ext4").IgnoraMayusculas);
  EXPECT_FALSE(ReglasDe("btrfs").IgnoraMayusculas);
  const struct {
    std::u16string a, b;
    bool iguales;
  } pares[] = {
      {u"Carpeta\\x.txt", u"carpeta\\X.TXT", true},
      {u"año", u"AÑO", true},
      {u"ÿ", u"Ÿ", true},
      {u"Łódź", u"łÓDŹ", true},
      {u"ωσς", u"ΩΣΣ", true},
      {u"жё", u"ЖЁ", true},
      {u"a.txt", u"a.txt ", false},
      {u"ß", u"SS", false},
  };
  for (const auto& p : pares) EXPECT_EQ(Plegar(p.a) == Plegar(p.b), p.iguales);
}

TEST(ReglasNombres, LargestFileAndTimesAsTheStickStoresThem) {
  EXPECT_EQ(ReglasDe("vfat").MaxTalla, (4LL << 30) - 1);
  EXPECT_GT(ReglasDe("exfat").MaxTalla, 1LL << 40);
  EXPECT_GT(ReglasDe("ntfs").MaxTalla, 1LL << 40);
  constexpr platform::FileTime kSegundo = 10'000'000;
  constexpr platform::FileTime k1970 = 116'444'736'000'000'000;
  constexpr platform::FileTime k1980 = 119'600'064'000'000'000;
  constexpr platform::FileTime k2150 = 173'247'552'000'000'000;
  const TReglasNombres fat = ReglasDe("vfat"), exfat = ReglasDe("exfat"), ntfs = ReglasDe("ntfs");
  EXPECT_EQ(TiempoEnUnidad(fat, k1970), k1980);
  EXPECT_EQ(TiempoEnUnidad(exfat, k1970), k1980);
  EXPECT_EQ(TiempoEnUnidad(ntfs, k1970), k1970);
  EXPECT_EQ(TiempoEnUnidad(fat, k2150), 159'992'927'980'000'000u);
  EXPECT_EQ(TiempoEnUnidad(exfat, k2150), 159'992'927'990'000'000u);
  EXPECT_EQ(TiempoEnUnidad(ntfs, k2150), k2150);
  // FAT keeps even seconds; exFAT hundredths.
  EXPECT_EQ(TiempoEnUnidad(fat, k1980 + 3 * kSegundo + 1234), k1980 + 2 * kSegundo);
  EXPECT_EQ(TiempoEnUnidad(exfat, k1980 + 3 * kSegundo + 123456), k1980 + 3 * kSegundo + 100000);
  EXPECT_EQ(TiempoEnUnidad(fat, 0), 0u);
}

}  // namespace
