#include "records/ReglasNombres.h"

#include <algorithm>
#include <array>

#include "platform/paths.h"

namespace {

constexpr platform::FileTime kSegundo = 10'000'000;
constexpr platform::FileTime k1980 = 119'600'064'000'000'000;         // 1980-01-01 00:00:00
constexpr platform::FileTime kFinFat = 159'992'927'980'000'000;       // 2107-12-31 23:59:58
constexpr platform::FileTime kFinExfat = 159'992'927'990'000'000;     // 2107-12-31 23:59:59
constexpr std::int64_t k4GiB = 4LL << 30;
// A backslash inside a Linux name, as the program's names carry it (platform/paths.h).
constexpr char16_t kBarraEnNombre = 0xDC5C;

TReglasNombres Windows(const char16_t* sistema) {
  TReglasNombres reglas;
  reglas.Sistema = sistema;
  reglas.IgnoraMayusculas = true;
  reglas.NombresWindows = true;
  reglas.SoloUnicode = true;
  return reglas;
}

bool Prohibido(char16_t c) {
  if (c < 0x20) return true;
  constexpr std::u16string_view kProhibidos = u"\"*/:<>?\\|";
  return kProhibidos.find(c) != std::u16string_view::npos;
}

char16_t Mayuscula(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c < 0x80) return c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;  // Latin-1
  if (c == 0xFF) return 0x178;
  // Latin Extended-A: pairs, upper case first (and a few in the other order).
  if (c >= 0x100 && c <= 0x17F) {
    const bool impar_mayuscula = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178 || c == 0x17F) return c;
    if (impar_mayuscula) return (c % 2 == 0) ? c - 1 : c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;  // Greek
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x430 && c <= 0x44F) return c - 32;  // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

// "CON", "con.txt", "Com1.tar.gz": the device names Windows reserves, whatever follows a dot.
bool Reservado(const std::u16string& nombre) {
  std::u16string base = Plegar(nombre.substr(0, nombre.find(u'.')));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  static const std::array<std::u16string, 4> kTres = {u"CON", u"PRN", u"AUX", u"NUL"};
  if (std::find(kTres.begin(), kTres.end(), base) != kTres.end()) return true;
  return base.size() == 4 && (base.compare(0, 3, u"COM") == 0 || base.compare(0, 3, u"LPT") == 0) &&
         base[3] >= u'1' && base[3] <= u'9';
}

std::size_t Longitud(const TReglasNombres& reglas, const std::u16string& nombre) {
  if (reglas.SoloUnicode) return nombre.size();
  std::string bytes;
  platform::EncodeName(nombre, &bytes);
  return bytes.size();
}

TProblemaNombre RevisarUno(const TReglasNombres& reglas, const std::u16string& nombre) {
  TProblemaNombre problema;
  problema.Nombre = nombre;
  if (reglas.SoloUnicode) {
    // A Linux byte that is no UTF-8 comes as a lone surrogate from U+DC80 to U+DCFF.
    for (std::size_t i = 0; i < nombre.size(); ++i) {
      const char16_t c = nombre[i];
      const bool alto = c >= 0xD800 && c <= 0xDBFF;
      const bool bajo = c >= 0xDC00 && c <= 0xDFFF;
      if (alto && i + 1 < nombre.size() && nombre[i + 1] >= 0xDC00 && nombre[i + 1] <= 0xDFFF) {
        ++i;
      } else if (c == kBarraEnNombre && reglas.NombresWindows) {
        problema.Falta = TFaltaNombre::Caracter;
        problema.Caracter = u'\\';
        return problema;
      } else if (alto || bajo) {
        problema.Falta = TFaltaNombre::NoUnicode;
        return problema;
      }
    }
  }
  if (reglas.NombresWindows) {
    for (char16_t c : nombre) {
      if (Prohibido(c)) {
        problema.Falta = TFaltaNombre::Caracter;
        problema.Caracter = c;
        return problema;
      }
    }
    if (Reservado(nombre)) {
      problema.Falta = TFaltaNombre::Reservado;
      return problema;
    }
    if (!nombre.empty() && (nombre.back() == u'.' || nombre.back() == u' ')) {
      problema.Falta = TFaltaNombre::FinalPunto;
      return problema;
    }
  }
  if (Longitud(reglas, nombre) > reglas.MaxUnidades) {
    problema.Falta = TFaltaNombre::Largo;
    return problema;
  }
  return TProblemaNombre{};
}

}  // namespace

std::u16string NombreParecido(const std::u16string& DNombre) {
  std::u16string parecido = DNombre;
  for (std::size_t i = 0; i < parecido.size(); ++i) {
    char16_t& c = parecido[i];
    if (c == kBarraEnNombre) {
      c = 0xFF3C;
    } else if (c < 0x20) {
      c = static_cast<char16_t>(0x2400 + c);
    } else if (c != u'\\' && c != u'/' && Prohibido(c)) {
      c = static_cast<char16_t>(0xFF00 + (c - 0x20));  // the full-width block mirrors ASCII
    } else if ((c == u'.' || c == u' ') &&
               (i + 1 == parecido.size() || parecido[i + 1] == u'\\')) {
      // Only the last one of a run: "a.." holds "a." and then a look-alike.
      c = c == u'.' ? 0xFF0E : 0x2420;
    }
  }
  return parecido;
}

TReglasNombres ReglasDe(const std::string& sistema_archivos) {
  if (sistema_archivos == "vfat" || sistema_archivos == "msdos") {
    TReglasNombres reglas = Windows(u"FAT32");
    reglas.MaxTalla = k4GiB - 1;
    reglas.MinTiempo = k1980;
    reglas.MaxTiempo = kFinFat;
    reglas.Paso = 2 * kSegundo;
    return reglas;
  }
  if (sistema_archivos == "exfat") {
    TReglasNombres reglas = Windows(u"exFAT");
    reglas.MinTiempo = k1980;
    reglas.MaxTiempo = kFinExfat;
    reglas.Paso = kSegundo / 100;
    return reglas;
  }
  if (sistema_archivos == "ntfs" || sistema_archivos == "ntfs3") return Windows(u"NTFS");
  // A FUSE driver whose volume could not be told (exFAT and NTFS mount alike): the names both
  // can hold, so that none is lost to a rule of the one it turns out to be.
  if (sistema_archivos == "fuseblk" || sistema_archivos == "fuse") return Windows(u"exFAT o NTFS");
  return TReglasNombres{};
}

TProblemaNombre RevisarNombre(const TReglasNombres& reglas, const std::u16string& DNombre) {
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t fin = std::min(DNombre.find(u'\\', inicio), DNombre.size());
    const TProblemaNombre problema = RevisarUno(reglas, DNombre.substr(inicio, fin - inicio));
    if (problema.Falta != TFaltaNombre::Ninguna || fin == DNombre.size()) return problema;
    inicio = fin + 1;
  }
}

std::u16string Plegar(const std::u16string& nombre) {
  std::u16string plegado = nombre;
  for (char16_t& c : plegado) c = Mayuscula(c);
  return plegado;
}

platform::FileTime TiempoEnUnidad(const TReglasNombres& reglas, platform::FileTime tiempo) {
  if (tiempo == 0 || reglas.MaxTiempo == 0) return tiempo;
  tiempo = std::clamp(tiempo, reglas.MinTiempo, reglas.MaxTiempo);
  return tiempo - (tiempo - reglas.MinTiempo) % reglas.Paso;
}
