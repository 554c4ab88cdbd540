// What a stick's file system can hold, by its type: names (case, characters, reserved names,
// length), the largest file, and the time range and resolution of its files. The sticks people
// buy are FAT32, exFAT or NTFS, handed on to Windows users: their names follow Windows' rules
// even where a Linux driver would store more (NTFS through its FUSE driver takes '?' and names
// that differ only in case, which Windows cannot open).
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

struct TReglasNombres {
  std::u16string Sistema;        // for the user: "FAT32", "exFAT", "NTFS"; empty: no limits
  bool IgnoraMayusculas = false;  // "a.txt" and "A.txt" are one name
  bool NombresWindows = false;   // no "*:<>?\| or control characters, reserved names, final dot
                                 // or space
  bool SoloUnicode = false;      // names are UTF-16: a Linux byte that is no UTF-8 cannot be held
  std::size_t MaxUnidades = 255;  // a name's length: UTF-16 units when SoloUnicode, else bytes
  std::int64_t MaxTalla = INT64_MAX;  // the largest file, in bytes
  // Last-write times it stores (file times, 100 ns since 1601): from Min to Max, in steps of
  // Paso. Max 0: any time.
  platform::FileTime MinTiempo = 0, MaxTiempo = 0, Paso = 1;
};

// The rules of a file system named as the platform names it ("vfat", "exfat", "ntfs", "ext4").
// One it does not know has no limits beyond a Linux name's 255 bytes.
TReglasNombres ReglasDe(const std::string& sistema_archivos);

// Why one name (no separators) cannot be held, or Ninguna.
enum class TFaltaNombre : std::uint8_t {
  Ninguna,
  Caracter,      // a character it does not allow (Caracter says which)
  Reservado,     // CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension
  FinalPunto,    // ends in a dot or a space, which Windows drops
  Largo,         // longer than MaxUnidades
  NoUnicode,     // holds bytes that are no UTF-8
};
struct TProblemaNombre {
  TFaltaNombre Falta = TFaltaNombre::Ninguna;
  char16_t Caracter = 0;
  std::u16string Nombre;  // the name of the path that has it (a folder's, or the file's own)
};

// The first name of the relative path `DNombre` (names separated by '\') that the rules refuse.
TProblemaNombre RevisarNombre(const TReglasNombres& reglas, const std::u16string& DNombre);

// The relative path `DNombre` with what Windows file systems cannot hold in a name stored as a
// look-alike character: "*:<>?\| as their full-width forms (U+FF02 ...), a control character
// as its picture (U+2401 ...), a final dot or space as U+FF0E or U+2420. The same path always
// gives the same look-alike, so that a later job finds the copy under it; a path with none of
// these is returned as it is.
std::u16string NombreParecido(const std::u16string& DNombre);

// A name as a file system that ignores case compares it: upper case, letter by letter
// (Latin, Greek and Cyrillic).
std::u16string Plegar(const std::u16string& nombre);

// A last-write time as the stick stores it: clamped to its range and cut to its resolution, so
// that a copy is compared with what the stick can hold of the source's time.
// 0 (no time) stays 0.
platform::FileTime TiempoEnUnidad(const TReglasNombres& reglas, platform::FileTime tiempo);
