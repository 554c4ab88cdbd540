// A reason the program gives, kept as its Spanish sentence and the values in it. The JSON, the
// job reports and every other output read by programs hold its Spanish, whatever the language;
// the user reads it translated. A reason made whole in Spanish could only be shown in Spanish.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A value in a reason, as kept and as shown: the same for a file name or a figure; a system
// error's message or a drive's given name differ.
struct TValorMotivo {
  TValorMotivo(std::u16string texto) : Espanol(texto), Mostrado(std::move(texto)) {}
  TValorMotivo(const char16_t* texto) : TValorMotivo(std::u16string(texto)) {}
  TValorMotivo(std::u16string espanol, std::u16string mostrado)
      : Espanol(std::move(espanol)), Mostrado(std::move(mostrado)) {}
  std::u16string Espanol;
  std::u16string Mostrado;
};

class TMotivo {
 public:
  TMotivo() = default;
  // `plantilla` is Spanish, with %1 ... %9 for `valores`.
  explicit TMotivo(std::u16string_view plantilla, std::initializer_list<TValorMotivo> valores = {});

  bool Vacio() const { return plantilla_.empty(); }
  std::u16string Espanol() const;
  std::u16string Mostrado() const;  // in the user's language

 private:
  std::u16string plantilla_;
  std::vector<std::u16string> espanol_;
  std::vector<std::u16string> mostrado_;
};

// A system error's message as a value of a reason.
TValorMotivo ValorError(std::uint32_t code);
