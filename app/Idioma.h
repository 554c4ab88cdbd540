// The language of the texts the user reads. The program speaks Spanish; a catalogue made from
// idiomas/en.po when the program is built gives English for the texts it holds. A text is looked
// up by its Spanish, so that Spanish output is the text in the code. What the program writes
// for other programs or reads back (JSON, the settings, listings, copy lists, job reports) never
// goes through here.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TIdioma : std::uint8_t { Espanol, Ingles };

// The language asked for by an environment whose variables `variable` gives (null when unset),
// read as gettext reads it: the first entry of LANGUAGE's colon list that we have, otherwise the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty. "en", "en_GB", "en_US.UTF-8"
// are English; anything else ("es_ES", "C", "POSIX", "fr") is Spanish, the program's own.
TIdioma IdiomaDelEntorno(const std::function<const char*(const char*)>& variable);

// The language of every text, chosen from the process's environment the first time it is asked
// for, unless FijarIdioma chose it first. Any thread.
TIdioma IdiomaActual();
// Chooses the language from then on, whatever the environment says: tests, and a front end
// that is told it.
void FijarIdioma(TIdioma idioma);

// `espanol` in the current language: itself in Spanish, and in English too when the catalogue
// has no translation of it.
std::u16string Tr(std::u16string_view espanol);
std::string Tr(std::string_view espanol);  // UTF-8

// `plantilla` (translated first) with %1 ... %9 replaced by `valores`, in order: a sentence
// whose words around its values differ in order between languages.
std::u16string TrFormato(std::u16string_view plantilla,
                         std::initializer_list<std::u16string_view> valores);
std::string TrFormato(std::string_view plantilla, std::initializer_list<std::string_view> valores);
// `plantilla` as it is, with %1 ... %9 replaced by `valores`: the Spanish of a text kept to be
// translated when shown.
std::u16string Formato(std::u16string_view plantilla, std::span<const std::u16string> valores);

// One entry of a PO catalogue: the Spanish text and its translation, in UTF-8.
struct TEntradaCatalogo {
  std::string Espanol;
  std::string Traduccion;
};
// The entries of a PO file's text: msgid and msgstr, each one or more quoted strings with C
// escapes, comments and the header (the empty msgid) left out, and so are entries marked fuzzy.
// False with `error` naming the line when the text is no PO file this reader knows.
bool LeerCatalogo(std::string_view po, std::vector<TEntradaCatalogo>* entradas,
                  std::string* error);
// The English catalogue built into the program, as idiomas/en.po reads.
const std::vector<TEntradaCatalogo>& CatalogoIngles();
