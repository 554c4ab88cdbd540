#include "app/Motivo.h"

#include "app/Idioma.h"
#include "app/TextoError.h"

TMotivo::TMotivo(std::u16string_view plantilla, std::initializer_list<TValorMotivo> valores)
    : plantilla_(plantilla) {
  for (const TValorMotivo& valor : valores) {
    espanol_.push_back(valor.Espanol);
    mostrado_.push_back(valor.Mostrado);
  }
}

std::u16string TMotivo::Espanol() const { return Formato(plantilla_, espanol_); }

std::u16string TMotivo::Mostrado() const { return Formato(Tr(plantilla_), mostrado_); }

TValorMotivo ValorError(std::uint32_t code) {
  const std::u16string mensaje = MensajeError(code);
  return {mensaje, Tr(mensaje)};
}
