#include "app/Idioma.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <unordered_map>

#include "platform/locale.h"

namespace {

// idiomas/en.po as it was when the program was built (CMakeLists.txt writes it here).
constexpr std::string_view kPoIngles =
#include "idiomas/en_po.inc"
    ;

// English for a language name such as "en_US.UTF-8"; Spanish for ours; nothing for the rest.
std::optional<TIdioma> IdiomaDeNombre(std::string_view nombre) {
  const auto es = [nombre](std::string_view codigo) {
    return nombre.starts_with(codigo) &&
           (nombre.size() == codigo.size() ||
            std::string_view("_.@").find(nombre[codigo.size()]) != std::string_view::npos);
  };
  if (es("en")) return TIdioma::Ingles;
  if (es("es")) return TIdioma::Espanol;
  return std::nullopt;
}

constexpr int kSinElegir = -1;
std::atomic<int> idioma_elegido{kSinElegir};

// The catalogue's translations keyed by their Spanish, in both of the program's text forms.
struct TTabla {
  std::unordered_map<std::string, std::string> Utf8;
  std::unordered_map<std::u16string, std::u16string> Utf16;
};

const TTabla& TablaIngles() {
  static const TTabla tabla = [] {
    TTabla t;
    for (const TEntradaCatalogo& e : CatalogoIngles()) {
      if (e.Traduccion.empty()) continue;  // not translated yet
      t.Utf8.emplace(e.Espanol, e.Traduccion);
      t.Utf16.emplace(platform::FromUtf8(e.Espanol), platform::FromUtf8(e.Traduccion));
    }
    return t;
  }();
  return tabla;
}

// A quoted PO string's contents with its C escapes resolved; false when it is not one.
bool LeerCadena(std::string_view linea, std::string* texto) {
  if (linea.size() < 2 || linea.front() != '"' || linea.back() != '"') return false;
  for (std::size_t i = 1; i + 1 < linea.size(); ++i) {
    char c = linea[i];
    if (c == '"') return false;
    if (c == '\\') {
      if (++i + 1 >= linea.size()) return false;
      switch (linea[i]) {
        case 'n':
          c = '\n';
          break;
        case 't':
          c = '\t';
          break;
        case '"':
        case '\\':
          c = linea[i];
          break;
        default:
          return false;
      }
    }
    texto->push_back(c);
  }
  return true;
}

std::string_view SinBlancos(std::string_view linea) {
  while (!linea.empty() && (linea.front() == ' ' || linea.front() == '\t')) linea.remove_prefix(1);
  while (!linea.empty() && (linea.back() == ' ' || linea.back() == '\t' || linea.back() == '\r'))
    linea.remove_suffix(1);
  return linea;
}

template <typename Texto, typename Valor>
Texto Sustituir(std::basic_string_view<typename Texto::value_type> plantilla,
                std::span<const Valor> valores) {
  Texto texto;
  for (std::size_t i = 0; i < plantilla.size(); ++i) {
    const auto siguiente = i + 1 < plantilla.size() ? plantilla[i + 1] : 0;
    if (plantilla[i] == '%' && siguiente >= '1' && siguiente <= '9' &&
        static_cast<std::size_t>(siguiente - '1') < valores.size()) {
      texto += valores[siguiente - '1'];
      ++i;
    } else {
      texto.push_back(plantilla[i]);
    }
  }
  return texto;
}

}  // namespace

TIdioma IdiomaDelEntorno(const std::function<const char*(const char*)>& variable) {
  if (const char* lista = variable("LANGUAGE")) {
    std::string_view resto(lista);
    while (!resto.empty()) {
      const std::size_t dos_puntos = resto.find(':');
      if (const auto idioma = IdiomaDeNombre(resto.substr(0, dos_puntos))) return *idioma;
      if (dos_puntos == std::string_view::npos) break;
      resto.remove_prefix(dos_puntos + 1);
    }
  }
  for (const char* nombre : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* valor = variable(nombre);
    if (valor && *valor) return IdiomaDeNombre(valor).value_or(TIdioma::Espanol);
  }
  return TIdioma::Espanol;
}

TIdioma IdiomaActual() {
  int idioma = idioma_elegido.load(std::memory_order_acquire);
  if (idioma == kSinElegir) {
    const int del_entorno = static_cast<int>(IdiomaDelEntorno(std::getenv));
    // A FijarIdioma meanwhile wins.
    if (idioma_elegido.compare_exchange_strong(idioma, del_entorno)) idioma = del_entorno;
  }
  return static_cast<TIdioma>(idioma);
}

void FijarIdioma(TIdioma idioma) {
  idioma_elegido.store(static_cast<int>(idioma), std::memory_order_release);
}

std::u16string Tr(std::u16string_view espanol) {
  if (IdiomaActual() == TIdioma::Ingles) {
    const auto& tabla = TablaIngles().Utf16;
    if (const auto it = tabla.find(std::u16string(espanol)); it != tabla.end()) return it->second;
  }
  return std::u16string(espanol);
}

std::string Tr(std::string_view espanol) {
  if (IdiomaActual() == TIdioma::Ingles) {
    const auto& tabla = TablaIngles().Utf8;
    if (const auto it = tabla.find(std::string(espanol)); it != tabla.end()) return it->second;
  }
  return std::string(espanol);
}

std::u16string TrFormato(std::u16string_view plantilla,
                         std::initializer_list<std::u16string_view> valores) {
  return Sustituir<std::u16string>(Tr(plantilla), std::span(valores.begin(), valores.size()));
}

std::string TrFormato(std::string_view plantilla, std::initializer_list<std::string_view> valores) {
  return Sustituir<std::string>(Tr(plantilla), std::span(valores.begin(), valores.size()));
}

std::u16string Formato(std::u16string_view plantilla, std::span<const std::u16string> valores) {
  return Sustituir<std::u16string>(plantilla, valores);
}

bool LeerCatalogo(std::string_view po, std::vector<TEntradaCatalogo>* entradas,
                  std::string* error) {
  // The part of an entry being read, and whether the comments before it marked it fuzzy.
  enum class TParte { Ninguna, Id, Str } parte = TParte::Ninguna;
  TEntradaCatalogo entrada;
  bool difusa = false;
  bool difusa_siguiente = false;
  const auto cerrar = [&] {
    if (parte == TParte::Str && !entrada.Espanol.empty() && !difusa)
      entradas->push_back(entrada);
    entrada = {};
    parte = TParte::Ninguna;
  };
  int numero = 0;
  while (!po.empty()) {
    const std::size_t fin = po.find('\n');
    const std::string_view linea = SinBlancos(po.substr(0, fin));
    po.remove_prefix(fin == std::string_view::npos ? po.size() : fin + 1);
    ++numero;
    const auto fallo = [&](const char* que) {
      *error = "línea " + std::to_string(numero) + ": " + que;
      return false;
    };
    if (linea.empty()) continue;
    if (linea.front() == '#') {
      if (linea.starts_with("#,") && linea.find("fuzzy") != std::string_view::npos)
        difusa_siguiente = true;
      continue;
    }
    if (linea.starts_with("msgid ")) {
      cerrar();
      difusa = difusa_siguiente;
      difusa_siguiente = false;
      parte = TParte::Id;
      if (!LeerCadena(SinBlancos(linea.substr(6)), &entrada.Espanol))
        return fallo("msgid sin su texto entre comillas");
    } else if (linea.starts_with("msgstr ")) {
      if (parte != TParte::Id) return fallo("msgstr sin msgid");
      parte = TParte::Str;
      if (!LeerCadena(SinBlancos(linea.substr(7)), &entrada.Traduccion))
        return fallo("msgstr sin su texto entre comillas");
    } else if (linea.front() == '"') {
      std::string* destino = parte == TParte::Id    ? &entrada.Espanol
                             : parte == TParte::Str ? &entrada.Traduccion
                                                    : nullptr;
      if (!destino || !LeerCadena(linea, destino)) return fallo("texto suelto");
    } else {
      return fallo("ni msgid, ni msgstr, ni texto, ni comentario");
    }
  }
  if (parte == TParte::Id) {
    *error = "msgid sin msgstr al final";
    return false;
  }
  cerrar();
  return true;
}

const std::vector<TEntradaCatalogo>& CatalogoIngles() {
  static const std::vector<TEntradaCatalogo> catalogo = [] {
    std::vector<TEntradaCatalogo> entradas;
    std::string error;
    // The tests read the same text and fail on any error; a program built from a catalogue
    // it cannot read speaks Spanish.
    if (!LeerCatalogo(kPoIngles, &entradas, &error)) entradas.clear();
    return entradas;
  }();
  return catalogo;
}
