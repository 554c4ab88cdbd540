/*
 * Builds the display texts of a worker from the values of its snapshot, without asking the worker
 * itself. LineaDispositivo joins the drive's name and mount, its capacity and, while there is
 * work, the percentage and speed. The smaller functions return an empty text when they have
 * nothing to say, and some begin with a space of their own so that they can be appended directly.
 */
#include "app/LineaDispositivo.h"

#include "app/Idioma.h"
#include "app/TallaStr.h"
#include "app/TextoError.h"
#include "app/UnidadEnAviso.h"
#include "platform/locale.h"
#include "platform/paths.h"

std::u16string TextoCapacidad(const TCapacidad& capacidad) {
  if (!capacidad.Valida) return {};
  return Tr(capacidad.Faltan ? u" Faltan " : u" Libre ") + TallaStr(capacidad.Bytes);
}

std::u16string TextoVelocidad(const TVelocidad& velocidad) {
  // An error hides the speed, even if one was measured.
  if (velocidad.Error != 0) return TextoError(velocidad.Error);
  if (velocidad.BytesSegundo == 0) return {};
  return TallaStr(velocidad.BytesSegundo) + Tr(u"/Seg. Termina ") +
         platform::FormatLongTime(velocidad.Termina);
}

std::u16string TextoFStr(const TFStr& fstr) {
  if (fstr.Talla < 0) return {};
  std::u16string texto = u" " + TallaStr(fstr.Talla);
  // A negative percentage means there is none to show; 0 is shown as 0%.
  if (fstr.Porcentaje >= 0) texto += u" " + EnteroStr(fstr.Porcentaje) + u"%";
  return texto;
}

std::u16string TextoPasosOmitidos(std::uint8_t pasos) {
  const auto omitido = [pasos](TPasoOpcional paso) {
    return (pasos & static_cast<std::uint8_t>(paso)) != 0;
  };
  const bool reserva = omitido(TPasoOpcional::Reserva);
  const bool solo_lectura = omitido(TPasoOpcional::SoloLectura);
  if (!reserva && !solo_lectura) return {};
  std::u16string texto = Tr(u"El controlador de esta memoria no permite ");
  if (reserva) texto += Tr(u"reservar espacio: se escribe sin reservarlo");
  // With both steps missing, the second clause continues the first sentence; with one, its clause
  // directly follows the opening words.
  if (reserva && solo_lectura) texto += Tr(u"; tampoco permite ");
  if (solo_lectura) texto += Tr(u"marcar archivos de solo lectura: se copian sin marcar");
  return texto + u".";
}

std::u16string PuertoDelante(const THRec& rec) {
  return rec.NombrePuerto.empty() ? std::u16string() : rec.NombrePuerto + u": ";
}

std::u16string NombreConMontaje(const THRec& rec) {
  std::u16string nombre = PuertoDelante(rec) + NombreMostrado(rec) + u" (" + rec.Letra + u")";
  // A drive with no mount ends here, so its port path is not shown either.
  if (rec.Montaje.empty()) return nombre;
  nombre += Tr(u" en ") + platform::DecodeName(rec.Montaje);
  if (rec.Montaje == "/") nombre += Tr(u" (sistema)");
  // A port the user has named is known by that name; one without says its path.
  if (rec.NombrePuerto.empty() && !rec.Puerto.empty())
    nombre += u" [" + platform::DecodeName(rec.Puerto) + u"]";
  return nombre;
}

std::u16string LineaDispositivo(const TInstantanea& foto) {
  std::u16string linea = NombreConMontaje(foto.HRec) + u" " + TextoCapacidad(foto.Capacidad);
  // Also guards the division, which drops the fraction: 199 of 200 shows 99%, and 100% appears
  // only once DPos reaches DFin.
  if (foto.DFin != 0) {
    linea += u" " + EnteroStr(foto.DPos * 100 / foto.DFin) + u"% " +
             TextoVelocidad(foto.Velocidad);
  }
  return linea;
}
