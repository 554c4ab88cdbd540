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

// The file system's name: "exFAT o NTFS", where the driver does not tell which, is translated.
TValorMotivo ValorSistema(const TReglasNombres& reglas) {
  return {reglas.Sistema, Tr(reglas.Sistema)};
}

// The problem's sentence, told of the entry itself or, when it lies in one of the entry's
// folders, of that folder: "... en 'carpeta'".
TMotivo MotivoProblema(const TReglasNombres& reglas, const TProblemaNombre& problema,
                       const std::u16string& hoja) {
  const bool propio = problema.Nombre == hoja;
  const std::u16string carpeta = Entrecomillado(problema.Nombre);
  const TValorMotivo sistema = ValorSistema(reglas);
  switch (problema.Falta) {
    case TFaltaNombre::Caracter:
      if (problema.Caracter < 0x20) {
        return propio ? TMotivo(u"nombre no permitido en %1: un carácter de control",
                                {sistema})
                      : TMotivo(u"nombre no permitido en %1: un carácter de control en %2",
                                {sistema, carpeta});
      } else {
        const std::u16string caracter = Entrecomillado(std::u16string(1, problema.Caracter));
        return propio ? TMotivo(u"nombre no permitido en %1: %2", {sistema, caracter})
                      : TMotivo(u"nombre no permitido en %1: %2 en %3",
                                {sistema, caracter, carpeta});
      }
    case TFaltaNombre::Reservado:
      return TMotivo(u"nombre reservado en %1: %2", {sistema, carpeta});
    case TFaltaNombre::FinalPunto:
      return propio ? TMotivo(u"nombre no permitido en %1: acaba en punto o espacio",
                              {sistema})
                    : TMotivo(u"nombre no permitido en %1: acaba en punto o espacio en %2",
                              {sistema, carpeta});
    case TFaltaNombre::Largo:
      return propio ? TMotivo(u"nombre demasiado largo para %1", {sistema})
                    : TMotivo(u"nombre demasiado largo para %1 en %2", {sistema, carpeta});
    case TFaltaNombre::NoUnicode:
      return propio ? TMotivo(u"nombre no permitido en %1: no es UTF-8", {sistema})
                    : TMotivo(u"nombre no permitido en %1: no es UTF-8 en %2",
                              {sistema, carpeta});
    case TFaltaNombre::Ninguna:
      break;
  }
  return {};
}

TMotivo MotivoTalla(const TReglasNombres& reglas) {
  // The largest file is one byte under a whole number of GiB (FAT32's 4 GiB).
  return TMotivo(u"mayor de %1 GiB, el límite de %2",
                 {EnteroStr((reglas.MaxTalla + 1) >> 30), ValorSistema(reglas)});
}

}  // namespace

TPlanNombres::TPlanNombres(TReglasNombres reglas, platform::Env& env, platform::Handle raiz)
    : reglas_(std::move(reglas)), env_(env), raiz_(raiz) {}

TMotivo TPlanNombres::Motivo(const TFRec& rec) {
  const bool es_carpeta = (rec.Atributos & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
  TMotivo motivo;
  for (std::u16string carpeta = CarpetaDe(rec.DNombre); !carpeta.empty() && motivo.Vacio();
       carpeta = CarpetaDe(carpeta)) {
    if (carpetas_omitidas_.count(carpeta) != 0)
      motivo = TMotivo(u"su carpeta no se copia: %1",
                       {Entrecomillado(NombreConBarras(carpeta))});
  }
  if (motivo.Vacio()) {
    motivo = MotivoProblema(reglas_, RevisarNombre(reglas_, rec.DNombre), Hoja(rec.DNombre));
  }
  if (motivo.Vacio() && !es_carpeta && rec.Talla > reglas_.MaxTalla)
    motivo = MotivoTalla(reglas_);
  if (motivo.Vacio() && reglas_.IgnoraMayusculas) {
    const auto [tomado, nuevo] = plegados_.emplace(Plegar(rec.DNombre), rec.DNombre);
    if (!nuevo && tomado->second != rec.DNombre) {
      motivo = TMotivo(u"choca con %1 (mayúsculas)",
                       {Entrecomillado(NombreConBarras(tomado->second))});
    } else if (!es_carpeta) {
      // A file the stick holds under this name in another case is another file, of another
      // job: writing this one would replace it.
      const std::u16string hoja = Hoja(rec.DNombre), plegada = Plegar(hoja);
      for (const std::u16string& nombre : EnCarpeta(CarpetaDe(rec.DNombre))) {
        if (nombre != hoja && Plegar(nombre) == plegada) {
          motivo = TMotivo(u"choca con %1, que ya está en la memoria (mayúsculas)",
                           {Entrecomillado(nombre)});
          break;
        }
      }
    }
  }
  if (!motivo.Vacio() && es_carpeta) carpetas_omitidas_.insert(rec.DNombre);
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
