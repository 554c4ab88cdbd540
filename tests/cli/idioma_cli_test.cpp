// orsanta-cli run as a user runs it, in the language its environment asks for: English under
// an English LANG, the program's own Spanish otherwise, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/proceso.h"
#include "tests/support/servidor_local.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::Proceso;

// The variables that choose the language, all cleared but LANG.
std::vector<std::string> EntornoCon(const std::string& lang) {
  // LANGUAGE, LC_ALL and LC_MESSAGES outrank LANG when a message language is chosen, so a value
  // inherited from whoever runs the tests would decide the outcome in place of the case's own
  // LANG.
  return {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=" + lang};
}

// What one finished run leaves behind. The -1 stands for a run with no exit status, which no case
// expects, so it fails the status checks.
struct TCorrida {
  int estado = -1;
  std::string salida, errores;
};

// Runs the program to its end in a new temporary folder. The folder is declared before the process
// and so is destroyed after it, and both outputs are copied into the result while the two still
// exist.
TCorrida Correr(const std::vector<std::string>& argumentos,
                const std::vector<std::string>& entorno) {
  testing_support::TempFolder carpeta;
  Proceso proceso(ORSANTA_CLI, argumentos, carpeta.path(), entorno);
  // An ASSERT cannot be used in a function that returns a value, so a failed start is recorded
  // here and the function goes on.
  EXPECT_TRUE(proceso.Empezado());
  TCorrida corrida;
  // Waiting comes before reading the outputs; read earlier, they could be cut short.
  corrida.estado = proceso.Esperar().value_or(-1);
  corrida.salida = proceso.Salida();
  corrida.errores = proceso.Errores();
  return corrida;
}

// Each case fixes the whole of standard error, so an extra or half-translated line fails it. The
// last two cases test precedence: LANGUAGE=fr:en gives English over LANG=es_ES.UTF-8, with fr
// passed over, and LC_ALL=es_ES gives Spanish over LANG=en_US.
TEST(IdiomaCliTest, UsageErrorsSpeakTheLanguageOfTheEnvironment) {
  const struct {
    const char* caso;
    std::vector<std::string> entorno;
    std::vector<std::string> argumentos;
    std::string errores;
  } casos[] = {
      {"unknown command, English", EntornoCon("en_US.UTF-8"), {"copiar", "x"},
       "orsanta-cli: unknown command: copiar\norsanta-cli --help shows the usage\n"},
      {"unknown command, Spanish", EntornoCon("es_ES.UTF-8"), {"copiar", "x"},
       "orsanta-cli: orden desconocida: copiar\norsanta-cli --help muestra el uso\n"},
      {"unknown command, C", EntornoCon("C"), {"copiar", "x"},
       "orsanta-cli: orden desconocida: copiar\norsanta-cli --help muestra el uso\n"},
      {"an option the command does not take, English", EntornoCon("en_GB"),
       {"copy", "--rapido", "x"},
       "orsanta-cli: copy does not take the option --rapido\n"
       "orsanta-cli --help shows the usage\n"},
      {"an option the command does not take, Spanish", EntornoCon("es_ES.UTF-8"),
       {"copy", "--rapido", "x"},
       "orsanta-cli: copy no admite la opción --rapido\norsanta-cli --help muestra el uso\n"},
      {"no path, English through LANGUAGE over a Spanish LANG",
       {"LANGUAGE=fr:en", "LC_ALL=", "LC_MESSAGES=", "LANG=es_ES.UTF-8"}, {"copy"},
       "orsanta-cli: copy needs at least one PATH to copy\n"
       "orsanta-cli --help shows the usage\n"},
      {"no path, Spanish when LC_ALL says so", {"LANGUAGE=", "LC_ALL=es_ES", "LANG=en_US"},
       {"copy"},
       "orsanta-cli: copy necesita al menos una RUTA que copiar\n"
       "orsanta-cli --help muestra el uso\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const TCorrida corrida = Correr(c.argumentos, c.entorno);
    EXPECT_EQ(corrida.estado, 2);
    // A usage error goes to standard error alone, so whatever reads standard output gets nothing.
    EXPECT_EQ(corrida.salida, "");
    EXPECT_EQ(corrida.errores, c.errores);
  }
}

TEST(IdiomaCliTest, UsageIsEnglishUnderAnEnglishLangAndSpanishOtherwise) {
  const struct {
    const char* lang;
    const char* primera;  // the first line
    const char* lista;    // the list command's line
  } casos[] = {
      {"en_US.UTF-8", "Usage: orsanta-cli COMMAND [OPTIONS] [ARGUMENTS]\n",
       "  list --to DESTINATION... [--serve[=PORT]] [--json]\n"},
      {"es_ES.UTF-8", "Uso: orsanta-cli ORDEN [OPCIONES] [ARGUMENTOS]\n",
       "  list --to DESTINO... [--serve[=PUERTO]] [--json]\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.lang);
    const TCorrida corrida = Correr({"--help"}, EntornoCon(c.lang));
    EXPECT_EQ(corrida.estado, 0);
    EXPECT_TRUE(corrida.salida.starts_with(c.primera)) << corrida.salida;
    EXPECT_NE(corrida.salida.find(c.lista), std::string::npos);
    // The closing text is the same in both languages, and finding it at the very end shows the
    // usage was printed whole.
    EXPECT_TRUE(corrida.salida.ends_with("130 Ctrl-C; 143 SIGTERM.\n"));
  }
  // A machine whose locale names none, or one the program does not have, reads the same
  // Spanish.
  const std::string espanol = Correr({"--help"}, EntornoCon("es_ES.UTF-8")).salida;
  // Compared with a real Spanish run, so the entire text is covered and not just the lines in the
  // table.
  EXPECT_EQ(Correr({"--help"}, EntornoCon("")).salida, espanol);
  EXPECT_EQ(Correr({"--help"}, EntornoCon("de_DE.UTF-8")).salida, espanol);
}

// A notice the program gives (not the command line's own words): the status page's port is
// taken, so the command stops before it looks at any stick.
TEST(IdiomaCliTest, AProgramNoticeIsInTheLanguageOfTheEnvironment) {
  // Holds its port until the test ends, so it must outlive every run below.
  testing_support::SocketLocal ocupado;
  ASSERT_NE(ocupado.Puerto(), 0);
  const std::string puerto = std::to_string(ocupado.Puerto());
  const struct {
    const char* lang;
    std::string aviso;
  } casos[] = {
      {"en_US.UTF-8", "orsanta-cli: The web server could not listen on port " + puerto +
                          " (in use, or reserved to root): the status page is not available.\n"},
      {"es_ES.UTF-8", "orsanta-cli: El servidor web no pudo escuchar en el puerto " + puerto +
                          " (en uso, o reservado a root): la página de estado no está "
                          "disponible.\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.lang);
    const TCorrida corrida =
        Correr({"list", "--serve=" + puerto, "--to", "/nowhere"}, EntornoCon(c.lang));
    // Bad arguments end with 2 as well, so the status alone does not show that the port was the
    // cause; the search for the notice does.
    EXPECT_EQ(corrida.estado, 2);
    EXPECT_EQ(corrida.salida, "");
    EXPECT_NE(corrida.errores.find(c.aviso), std::string::npos) << corrida.errores;
  }
}

}  // namespace
