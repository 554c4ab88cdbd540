// The language of the user's texts: chosen from the environment as gettext reads it, the
// catalogue built from idiomas/en.po, and what stays Spanish.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "app/CuentasLote.h"
#include "app/Expulsion.h"
#include "app/FilaDispositivo.h"
#include "app/Idioma.h"
#include "app/NombresEstado.h"
#include "app/PlanNombres.h"
#include "app/TPrograma.h"
#include "app/UnidadEnAviso.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "tests/support/avisos_prueba.h"

namespace {

// Sets the language for one test and gives the process back its Spanish, which every other
// test of this program expects.
class IdiomaTest : public ::testing::Test {
 protected:
  void TearDown() override { FijarIdioma(TIdioma::Espanol); }
};

TEST_F(IdiomaTest, TheEnvironmentChoosesAsGettextReadsIt) {
  const struct {
    const char* caso;
    std::map<std::string, std::string> variables;
    TIdioma idioma;
  } casos[] = {
      {"nothing set", {}, TIdioma::Espanol},
      {"LANG English", {{"LANG", "en_US.UTF-8"}}, TIdioma::Ingles},
      {"LANG bare en", {{"LANG", "en"}}, TIdioma::Ingles},
      {"LANG en_GB", {{"LANG", "en_GB"}}, TIdioma::Ingles},
      {"LANG with a modifier", {{"LANG", "en_IE@euro"}}, TIdioma::Ingles},
      {"LANG Spanish", {{"LANG", "es_ES.UTF-8"}}, TIdioma::Espanol},
      {"LANG C", {{"LANG", "C"}}, TIdioma::Espanol},
      {"LANG C.UTF-8", {{"LANG", "C.UTF-8"}}, TIdioma::Espanol},
      {"LANG POSIX", {{"LANG", "POSIX"}}, TIdioma::Espanol},
      {"LANG French", {{"LANG", "fr_FR.UTF-8"}}, TIdioma::Espanol},
      {"a name that only starts like en", {{"LANG", "eng"}}, TIdioma::Espanol},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "en_US"}, {"LANG", "es_ES"}}, TIdioma::Ingles},
      {"LC_ALL before LC_MESSAGES",
       {{"LC_ALL", "es_ES"}, {"LC_MESSAGES", "en_US"}, {"LANG", "en_US"}},
       TIdioma::Espanol},
      {"LC_ALL C hides an English LANG", {{"LC_ALL", "C"}, {"LANG", "en_US"}}, TIdioma::Espanol},
      {"an empty LC_ALL counts as unset", {{"LC_ALL", ""}, {"LANG", "en_US"}}, TIdioma::Ingles},
      {"LANGUAGE before the locale", {{"LANGUAGE", "en"}, {"LANG", "es_ES"}}, TIdioma::Ingles},
      {"LANGUAGE Spanish before an English locale",
       {{"LANGUAGE", "es"}, {"LANG", "en_US.UTF-8"}},
       TIdioma::Espanol},
      {"LANGUAGE's first language we have", {{"LANGUAGE", "fr:de_DE:en_GB:es"}}, TIdioma::Ingles},
      {"LANGUAGE Spanish before English", {{"LANGUAGE", "fr:es:en"}}, TIdioma::Espanol},
      {"LANGUAGE with none we have falls to the locale",
       {{"LANGUAGE", "fr:de"}, {"LANG", "en_US.UTF-8"}},
       TIdioma::Ingles},
      {"LANGUAGE with empty entries", {{"LANGUAGE", "::en:"}}, TIdioma::Ingles},
      {"an empty LANGUAGE", {{"LANGUAGE", ""}, {"LANG", "en_US"}}, TIdioma::Ingles},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const auto variable = [&c](const char* nombre) -> const char* {
      const auto it = c.variables.find(nombre);
      return it == c.variables.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(IdiomaDelEntorno(variable), c.idioma);
  }
}

TEST_F(IdiomaTest, EnglishTranslatesWhatTheCatalogueHoldsAndPassesTheRestThrough) {
  FijarIdioma(TIdioma::Ingles);
  EXPECT_EQ(Tr(u"Verificado: puede retirarse"), u"Verified: safe to remove");
  EXPECT_EQ(Tr("Verificado: puede retirarse"), "Verified: safe to remove");
  EXPECT_EQ(Tr(u"Un texto que nadie tradujo"), u"Un texto que nadie tradujo");
  EXPECT_EQ(Tr("Un texto que nadie tradujo"), "Un texto que nadie tradujo");
  EXPECT_EQ(Tr(u""), u"");
  // The words the front ends make from a worker's state.
  EXPECT_EQ(PalabraEstado(TEstadoFila::EnCola, false, false), u"Queued");
  EXPECT_EQ(EstadoTexto(TEstado::Escribiendo, true), u"reading");
  EXPECT_EQ(ResultadoTexto(TResultado::Fallido), u"failed");

  FijarIdioma(TIdioma::Espanol);
  EXPECT_EQ(Tr(u"Verificado: puede retirarse"), u"Verificado: puede retirarse");
  EXPECT_EQ(PalabraEstado(TEstadoFila::EnCola, false, false), u"En cola");
  EXPECT_EQ(ResultadoTexto(TResultado::Fallido), u"fallido");
}

TEST_F(IdiomaTest, TheWordsForMachinesNeverChange) {
  FijarIdioma(TIdioma::Ingles);
  EXPECT_STREQ(EstadoJson(TEstado::Quitado), "removed");
  EXPECT_STREQ(ResultadoJson(TResultado::Verificado), "verified");
}

TEST_F(IdiomaTest, ATemplatePutsItsValuesWhereTheLanguageWantsThem) {
  FijarIdioma(TIdioma::Ingles);
  // The English puts the count first; Spanish keeps its own order.
  EXPECT_EQ(TrFormato("lote: %1 verificadas, %2 terminadas sin verificar, %3 fallidas, "
                      "%4 sin terminar",
                      {"5", "4", "3", "2"}),
            "batch: 5 verified, 4 done unverified, 3 failed, 2 unfinished");
  EXPECT_EQ(TrFormato(u" Quedan %1 en la más lenta.", {u"3,00 Mb"}),
            u" 3,00 Mb left on the slowest.");
  FijarIdioma(TIdioma::Espanol);
  EXPECT_EQ(TrFormato(u" Quedan %1 en la más lenta.", {u"3,00 Mb"}),
            u" Quedan 3,00 Mb en la más lenta.");
  // A value is never read again as a template, and a number with no value stays.
  EXPECT_EQ(TrFormato("%1 y %2 %3", {"%2", "100%"}), "%2 y 100% %3");
}

TEST_F(IdiomaTest, ThePoReaderTakesWhatTranslatorsWrite) {
  const std::string po =
      "# a comment\n"
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\n"
      "#: app/Uno.cpp:10\n"
      "msgid \"Línea \\\"uno\\\"\\n\"\n"
      "msgstr \"Line \\\"one\\\"\\n\"\n"
      "\n"
      "msgid \"\"\n"
      "\"partido \"\n"
      "\"en dos\"\n"
      "msgstr \"\"\n"
      "\"split \"\n"
      "\"in two\\\\\"\n"
      "\n"
      "#, fuzzy\n"
      "msgid \"dudoso\"\n"
      "msgstr \"doubtful\"\n"
      "\n"
      "msgid \"sin traducir\"\n"
      "msgstr \"\"\n"
      "msgid \"pegado\"\r\n"
      "msgstr \"stuck\"";
  std::vector<TEntradaCatalogo> entradas;
  std::string error;
  ASSERT_TRUE(LeerCatalogo(po, &entradas, &error)) << error;
  ASSERT_EQ(entradas.size(), 4u);
  EXPECT_EQ(entradas[0].Espanol, "Línea \"uno\"\n");
  EXPECT_EQ(entradas[0].Traduccion, "Line \"one\"\n");
  EXPECT_EQ(entradas[1].Espanol, "partido en dos");
  EXPECT_EQ(entradas[1].Traduccion, "split in two\\");
  EXPECT_EQ(entradas[2].Espanol, "sin traducir");
  EXPECT_EQ(entradas[2].Traduccion, "");
  EXPECT_EQ(entradas[3].Espanol, "pegado");
  EXPECT_EQ(entradas[3].Traduccion, "stuck");

  const struct {
    const char* caso;
    const char* po;
  } malos[] = {
      {"msgstr without msgid", "msgstr \"x\"\n"},
      {"msgid without msgstr", "msgid \"x\"\n"},
      {"an unquoted text", "msgid x\nmsgstr \"y\"\n"},
      {"an unknown escape", "msgid \"\\q\"\nmsgstr \"y\"\n"},
      {"a quote inside", "msgid \"a\"b\"\nmsgstr \"y\"\n"},
      {"a stray line", "msgid \"a\"\nmsgstr \"b\"\nmsgctxt \"c\"\n"},
  };
  for (const auto& m : malos) {
    SCOPED_TRACE(m.caso);
    entradas.clear();
    EXPECT_FALSE(LeerCatalogo(m.po, &entradas, &error));
  }
}

// The placeholders of a text, as a set: %1 ... %9.
std::multiset<char> Marcas(const std::string& texto) {
  std::multiset<char> marcas;
  for (std::size_t i = 0; i + 1 < texto.size(); ++i) {
    if (texto[i] == '%' && texto[i + 1] >= '1' && texto[i + 1] <= '9')
      marcas.insert(texto[i + 1]);
  }
  return marcas;
}

TEST_F(IdiomaTest, EveryEntryOfTheCatalogueIsTranslatedOnceWithItsValues) {
  const std::vector<TEntradaCatalogo>& catalogo = CatalogoIngles();
  // An unreadable en.po leaves the catalogue empty: the program would speak Spanish.
  ASSERT_GT(catalogo.size(), 50u);
  std::set<std::string> vistos;
  for (const TEntradaCatalogo& e : catalogo) {
    SCOPED_TRACE(e.Espanol);
    EXPECT_FALSE(e.Traduccion.empty());
    EXPECT_TRUE(vistos.insert(e.Espanol).second) << "twice in idiomas/en.po";
    EXPECT_EQ(Marcas(e.Traduccion), Marcas(e.Espanol));
    // A text that ends a line ends its translation's line too.
    EXPECT_EQ(e.Traduccion.ends_with('\n'), e.Espanol.ends_with('\n'));
  }
}

// A reason goes both to the user and into JSON and the job reports: these keep its Spanish
// whatever the language, the user reads it in English, the values in it too where they are the
// program's words (a system error's message, the name given to a drive without a label).
TEST_F(IdiomaTest, AReasonIsShownInEnglishAndKeptInSpanish) {
  FijarIdioma(TIdioma::Ingles);
  const auto expulsion = [](std::uint32_t error, bool apagada, std::uint32_t error_apagar,
                            bool dbus) {
    TFinExpulsion fin;
    fin.Error = error;
    fin.Apagada = apagada;
    fin.ErrorApagar = error_apagar;
    if (dbus) {
      fin.ErrorDbus = "org.freedesktop.UDisks2.Error.NotAuthorized";
      fin.MensajeDbus = "Not authorized";
    }
    return MotivoExpulsion(fin);
  };
  auto env = platform::DefaultEnv();
  TPlanNombres exfat(ReglasDe("exfat"), *env, platform::kInvalidHandle);
  TFRec en_carpeta;
  en_carpeta.DNombre = u"mal?\\bien.txt";
  THRec sin_etiqueta;
  sin_etiqueta.Nombre = u"Disco local";
  sin_etiqueta.NombreDado = true;
  sin_etiqueta.Letra = u"sdb1";
  THRec con_etiqueta = sin_etiqueta;
  con_etiqueta.Nombre = u"Sin respuesta";  // a label that reads like the program's words
  con_etiqueta.NombreDado = false;
  const struct {
    const char* caso;
    TMotivo motivo;
    std::u16string espanol, ingles;
  } casos[] = {
      {"powered off", expulsion(0, true, 0, false), u"expulsado y apagado",
       u"ejected and powered off"},
      {"unmounted only", expulsion(0, false, 0, false), u"expulsado", u"ejected"},
      {"refused by udisks", expulsion(platform::ERROR_ACCESS_DENIED, false, 0, true),
       u"no se pudo expulsar (Acceso denegado; org.freedesktop.UDisks2.Error.NotAuthorized: "
       u"Not authorized)",
       u"could not be ejected (Access denied; org.freedesktop.UDisks2.Error.NotAuthorized: "
       u"Not authorized)"},
      {"not powered off", expulsion(0, false, platform::ERROR_GEN_FAILURE, false),
       u"expulsado; no se pudo apagar (Un dispositivo conectado al sistema no funciona)",
       u"ejected; could not be powered off (A device attached to the system is not working)"},
      {"a name in a folder the stick cannot hold", exfat.Motivo(en_carpeta),
       u"nombre no permitido en exFAT: '?' en 'mal?'", u"name not allowed on exFAT: '?' in 'mal?'"},
      {"a name on a stick whose driver does not tell exFAT from NTFS",
       TPlanNombres(ReglasDe("fuseblk"), *env, platform::kInvalidHandle).Motivo(en_carpeta),
       u"nombre no permitido en exFAT o NTFS: '?' en 'mal?'",
       u"name not allowed on exFAT or NTFS: '?' in 'mal?'"},
      {"a drive with no label",
       TMotivo(u"%1 es el origen de la copia.", {ValorUnidad(sin_etiqueta)}),
       u"Disco local (sdb1:) es el origen de la copia.",
       u"Local disk (sdb1:) is the source of the copy."},
      {"a drive whose label is a word of the program",
       TMotivo(u"%1 está en error.", {ValorUnidad(con_etiqueta)}),
       u"Sin respuesta (sdb1:) está en error.", u"Sin respuesta (sdb1:) is in error."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    EXPECT_EQ(platform::ToUtf8(c.motivo.Espanol()), platform::ToUtf8(c.espanol));
    EXPECT_EQ(platform::ToUtf8(c.motivo.Mostrado()), platform::ToUtf8(c.ingles));
  }
}

// The desktop notice at the end of a batch round: its title and its counts.
TEST_F(IdiomaTest, TheEndOfARoundIsNotifiedInEnglish) {
  TCuentasLote cuentas;
  cuentas.Verificados = 12;
  cuentas.Fallidos = 1;
  cuentas.Terminados = 2;
  FijarIdioma(TIdioma::Ingles);
  EXPECT_EQ(TituloFinRonda(), u"All sticks have finished");
  EXPECT_EQ(TextoCuentasLote(cuentas), u"Today's batch: 12 verified, 1 failed, 0 under way, "
                                       u"2 unverified.");
  FijarIdioma(TIdioma::Espanol);
  EXPECT_EQ(TituloFinRonda(), u"Todas las memorias han terminado");
}

// The program's notices to the window, on sticks made for the test: what a drop, a priority
// and the batch switch say, in English.
class AvisosEnInglesTest : public testing_support::AvisosPrueba {
 protected:
  void SetUp() override {
    AvisosPrueba::SetUp();
    FijarIdioma(TIdioma::Ingles);
  }
  void TearDown() override {
    AvisosPrueba::TearDown();
    FijarIdioma(TIdioma::Espanol);
  }
};

TEST_F(AvisosEnInglesTest, ADropPriorityAndTheBatchSwitchSpeakEnglish) {
  // No stick selected: the source is taken and the user is told what to do.
  Soltar(Raiz(u'D') / "Fotos");
  ASSERT_TRUE(programa.OCopia);
  EXPECT_EQ(Aviso(),
            "Source: FUENTE (D). No destination sticks are selected: select one or more and "
            "drag the files again.");
  // From another volume: the message.
  Seleccionar({u'E'});
  Soltar(Raiz(u'F') / "otra.bin");
  EXPECT_EQ(mensajes, std::vector<std::u16string>{u"Not a valid copy source"});
  // A drop that queues counts what it queued: the folder and its file.
  Soltar(Raiz(u'D') / "Fotos");
  EXPECT_EQ(Aviso(), "Copy added: 2 copies for 1 stick.");
  vista.SetItemIndex(Indice(u'E'));
  programa.ToolButtonPriorizarClick();
  EXPECT_EQ(Aviso(), "UNO (E) is copied to first.");
  EXPECT_EQ(platform::ToUtf8(programa.ModoLote(false, false).Aviso), "Batch mode off.");
}

}  // namespace
