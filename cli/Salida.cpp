#include "cli/Salida.h"

#include "app/Idioma.h"
#include "app/TextoError.h"
#include "app/UnidadEnAviso.h"
#include "app/UnidadJson.h"
#include "cli/Imprimible.h"
#include "cli/Senales.h"
#include "platform/locale.h"

int EstadoCopia(const std::vector<TSeguido>& destinos, int senal, bool origen_perdido) {
  if (senal != 0) return EstadoPorSenal(senal);
  if (origen_perdido) return kSalidaFallo;
  for (const TSeguido& d : destinos) {
    if (!Completo(d.Resultado) || d.Expulsado == TExpulsado::Fallo) {
      return kSalidaFallo;
    }
  }
  return kSalidaBien;
}

void InformarFallos(std::FILE* salida, const std::vector<TSeguido>& destinos) {
  for (const TSeguido& d : destinos) {
    const std::string quien = "orsanta-cli: " + platform::ToUtf8(NombreMostrado(d.Rec)) + " (" +
                              platform::ToUtf8(d.Rec.Letra) + Tr(", serie ") +
                              SerieTexto(d.Rec.ID) +
                              ", " + d.Rec.Montaje + "): ";
    std::string linea;
    switch (d.Resultado) {
      case TResultado::Fallido:
        linea = quien + Tr("fallido ") + platform::ToUtf8(TextoError(d.Error));
        if (!d.Archivo.empty())
          linea += Tr(" en ") + platform::ToUtf8(NombreConBarras(d.Archivo));
        break;
      case TResultado::Quitado:
        linea = quien + Tr("quitado antes de terminar");
        break;
      case TResultado::ConOmisiones:
        for (const TOmision& omision : d.Omitidos) {
          if (!linea.empty()) linea += "\n";
          linea += quien + Tr("no se copia ") +
                   platform::ToUtf8(NombreConBarras(omision.DNombre)) +
                   ": " + platform::ToUtf8(omision.Motivo.Mostrado());
        }
        break;
      default:
        break;
    }
    if (d.Expulsado == TExpulsado::Fallo) {
      if (!linea.empty()) linea += "\n";
      linea += quien + platform::ToUtf8(MotivoExpulsion(d.FinExpulsion).Mostrado());
    }
    if (!linea.empty()) std::fprintf(salida, "%s\n", Imprimible(linea).c_str());
  }
  std::fflush(salida);
}

void Avisar(const std::string& texto) {
  std::fprintf(stderr, "orsanta-cli: %s\n", Imprimible(texto).c_str());
  std::fflush(stderr);
}
