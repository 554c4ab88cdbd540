#include "app/PlanNombres.h"

#include <algorithm>
#include <utility>

#include "app/Idioma.h"
#include "app/TallaStr.h"
#include "app/UnidadJson.h"
#include "platform/files.h"
#include "records/Tallas.h"

namespace {

std::u16string Entrecomillado(const std::u16string& texto) { return u"'" + texto + u"'"; }

std::u16string TextoProblema(const TReglasNombres& reglas, const TProblemaNombre& problema,
                             const std::u16string& hoja) {
  const std::u16string en = problema.Nombre == hoja ? u"" : u" en " + Entrecomillado(problema.Nombre);
  switch (problema.Falta) {
    case TFaltaNombre::Caracter: {
      const std::u16string caracter = problema.Caracter < 0x20
                                          ? std::u16string(u"un carácter de control")
                                          : Entrecomillado(std::u16string(1, problema.Caracter));
      return u"nombre no permitido en " + reglas.Sistema + u": " + caracter + en;
    }
    case TFaltaNombre::Reservado:
      return u"nombre reservado en " + reglas.Sistema + u": " + Entrecomillado(problema.Nombre);
    case TFaltaNombre::FinalPunto:
      return u"nombre no permitido en " + reglas.Sistema + u": acaba en punto o espacio" + en;
    case TFaltaNombre::Largo:
      return u"nombre demasiado largo para " + reglas.Sistema + en;
    case TFaltaNombre::NoUnicode:
      return u"nombre no permitido en " + reglas.Sistema + u": no es UTF-8" + en;
    case TFaltaNombre::Ninguna:
      break;
  }
  return {};
}

std::u16string TextoTalla(const TReglasNombres& reglas) {
  // The largest file is one byte under a whole number of GiB (FAT32's 4 GiB).
  return u"mayor de " + EnteroStr((reglas.MaxTalla + 1) >> 30) + u" GiB, el límite de " +
         reglas.Sistema;
}

}  // namespace

TPlanNombres::TPlanNombres(TReglasNombres reglas, platform::Env& env, platform::Handle raiz)
    : reglas_(std::move(reglas)), env_(env), raiz_(raiz) {}

std::u16string TPlanNombres::Motivo(const TFRec& rec) {
  const bool es_carpeta = (rec.Atributos & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::u16string motivo;
  for (std::u16string carpeta = CarpetaDe(rec.DNombre); !carpeta.empty() && motivo.empty();
       carpeta = CarpetaDe(carpeta)) {
    if (carpetas_omitidas_.count(carpeta) != 0)
      motivo = u"su carpeta no se copia: " + Entrecomillado(NombreConBarras(carpeta));
  }
  if (motivo.empty()) {
    motivo = TextoProblema(reglas_, RevisarNombre(reglas_, rec.DNombre), Hoja(rec.DNombre));
  }
  if (motivo.empty() && !es_carpeta && rec.Talla > reglas_.MaxTalla) motivo = TextoTalla(reglas_);
  if (motivo.empty() && reglas_.IgnoraMayusculas) {
    const auto [tomado, nuevo] = plegados_.emplace(Plegar(rec.DNombre), rec.DNombre);
    if (!nuevo && tomado->second != rec.DNombre) {
      motivo = u"choca con " + Entrecomillado(NombreConBarras(tomado->second)) + u" (mayúsculas)";
    } else if (!es_carpeta) {
      // A file the stick holds under this name in another case is another file, of another
      // job: writing this one would replace it.
      const std::u16string hoja = Hoja(rec.DNombre), plegada = Plegar(hoja);
      for (const std::u16string& nombre : EnCarpeta(CarpetaDe(rec.DNombre))) {
        if (nombre != hoja && Plegar(nombre) == plegada) {
          motivo = u"choca con " + Entrecomillado(nombre) +
                   u", que ya está en la memoria (mayúsculas)";
          break;
        }
      }
    }
  }
  if (!motivo.empty() && es_carpeta) carpetas_omitidas_.insert(rec.DNombre);
  return motivo;
}

const std::vector<std::u16string>& TPlanNombres::EnCarpeta(const std::u16string& carpeta) {
  const auto [it, nueva] = en_carpeta_.try_emplace(carpeta);
  if (!nueva || raiz_ == platform::kInvalidHandle) return it->second;
  platform::FindData entrada;
  const platform::Handle busqueda = env_.FindFirstFileAt(raiz_, carpeta, &entrada);
  if (busqueda == platform::kInvalidHandle) return it->second;
  do {
    it->second.push_back(entrada.Name);
  } while (env_.FindNextFile(busqueda, &entrada));
  env_.FindClose(busqueda);
  return it->second;
}

std::u16string AvisoOmitidas(std::int64_t n) {
  if (n == 0) return {};
  return u" " + EnteroStr(n) + (n == 1 ? Tr(u" copia omitida") : Tr(u" copias omitidas")) +
         Tr(u": su memoria no admite el nombre o el tamaño (vea su fila).");
}
