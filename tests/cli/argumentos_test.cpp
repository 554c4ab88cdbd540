// The command line's words: what each command takes, and every refusal before anything runs.
#include <gtest/gtest.h>

#include "cli/Argumentos.h"

namespace {

TArgumentos Leer(const std::vector<std::string>& palabras) {
  TArgumentos argumentos;
  std::string error;
  EXPECT_TRUE(LeerArgumentos(palabras, &argumentos, &error)) << error;
  return argumentos;
}

std::string Error(const std::vector<std::string>& palabras) {
  TArgumentos argumentos;
  std::string error;
  EXPECT_FALSE(LeerArgumentos(palabras, &argumentos, &error));
  EXPECT_FALSE(error.empty());
  return error;
}

TEST(ArgumentosTest, ACopyTakesItsDestinationsOptionsAndPathsInAnyOrder) {
  const TArgumentos a = Leer({"copy", "--to", "UNO", "/media/src/a", "--to=0A1B2C3D",
                              "--eject", "--no-verify", "--json", "b", "--", "--to", "-x"});
  EXPECT_EQ(a.Comando, TComando::Copiar);
  EXPECT_EQ(a.Destinos, (std::vector<std::string>{"UNO", "0A1B2C3D"}));
  EXPECT_EQ(a.Operandos, (std::vector<std::string>{"/media/src/a", "b", "--to", "-x"}));
  EXPECT_TRUE(a.Json);
  EXPECT_TRUE(a.Expulsar);
  EXPECT_FALSE(a.Parcial);
  EXPECT_TRUE(Leer({"copy", "--allow-partial", "a"}).Parcial);
  // Without --to: the destinations are chosen later ("removable").
  EXPECT_TRUE(Leer({"copy", "a"}).Destinos.empty());
  EXPECT_EQ(Leer({"copy", "-"}).Operandos, (std::vector<std::string>{"-"}));
}

TEST(ArgumentosTest, TheOtherCommands) {
  EXPECT_EQ(Leer({"drives"}).Comando, TComando::Unidades);
  EXPECT_TRUE(Leer({"drives", "--json"}).Json);
  const TArgumentos lista = Leer({"list", "--to", "removable", "--to", "/media/x"});
  EXPECT_EQ(lista.Comando, TComando::Listar);
  EXPECT_EQ(lista.Destinos, (std::vector<std::string>{"removable", "/media/x"}));
  const TArgumentos abrir = Leer({"open", "--eject", "--allow-partial", "copia.orsc"});
  EXPECT_EQ(abrir.Comando, TComando::Abrir);
  EXPECT_TRUE(abrir.Parcial);
  EXPECT_EQ(abrir.Operandos, (std::vector<std::string>{"copia.orsc"}));
  EXPECT_EQ(Leer({"--help"}).Comando, TComando::Ayuda);
  EXPECT_EQ(Leer({"-h"}).Comando, TComando::Ayuda);
  EXPECT_EQ(Leer({"help"}).Comando, TComando::Ayuda);
  EXPECT_EQ(Leer({"copy", "--help"}).Comando, TComando::Ayuda);
  const TArgumentos ajustes = Leer({"settings", "--json", "web-port=8080", "verify=", "verify=No"});
  EXPECT_EQ(ajustes.Comando, TComando::Ajustes);
  EXPECT_TRUE(ajustes.Json);
  const std::vector<std::pair<TAjuste, std::string>> esperados = {
      {TAjuste::PuertoWeb, "8080"}, {TAjuste::Verificar, ""}, {TAjuste::Verificar, "No"}};
  EXPECT_EQ(ajustes.Ajustes, esperados);
  EXPECT_TRUE(Leer({"settings"}).Ajustes.empty());
}

TEST(ArgumentosTest, TheReadBackIsChosenPerRunAndTheVerifyCommandTakesDestinations) {
  EXPECT_FALSE(Leer({"copy", "a"}).Verificar.has_value());
  EXPECT_EQ(Leer({"copy", "--verify", "a"}).Verificar, true);
  EXPECT_EQ(Leer({"open", "--no-verify", "a.orsc"}).Verificar, false);
  EXPECT_NE(Error({"copy", "--verify", "--no-verify", "a"}).find("--no-verify"), std::string::npos);
  const TArgumentos verificar = Leer({"verify", "--to", "UNO", "--json"});
  EXPECT_EQ(verificar.Comando, TComando::Verificar);
  EXPECT_EQ(verificar.Destinos, (std::vector<std::string>{"UNO"}));
  EXPECT_TRUE(Leer({"verify"}).Destinos.empty());
  Error({"verify", "a"});
  Error({"verify", "--eject"});
  Error({"verify", "--no-verify"});
}

TEST(ArgumentosTest, TheStatusPageIsServedOnTheGivenPortOrTheSettingsOne) {
  EXPECT_FALSE(Leer({"copy", "a"}).Servir.has_value());
  EXPECT_EQ(Leer({"copy", "--serve", "a"}).Servir, 0) << "the settings' port";
  EXPECT_EQ(Leer({"copy", "--serve=8080", "a"}).Servir, 8080);
  EXPECT_EQ(Leer({"list", "--serve=1", "--to", "x"}).Servir, 1);
  EXPECT_EQ(Leer({"open", "--serve=65535", "a.orsc"}).Servir, 65535);
  EXPECT_EQ(Leer({"verify", "--serve"}).Servir, 0);
  // The next word is an operand, never the port.
  EXPECT_EQ(Leer({"copy", "--serve", "8080"}).Operandos, (std::vector<std::string>{"8080"}));
  for (const char* mala : {"--serve=", "--serve=0", "--serve=65536", "--serve=80a",
                           "--serve=-1", "--serve=123456", "--serve= 80"}) {
    EXPECT_NE(Error({"copy", mala, "a"}).find("--serve"), std::string::npos) << mala;
  }
  Error({"drives", "--serve"});
}

TEST(ArgumentosTest, BadUsageIsRefusedWithAMessage) {
  Error({});
  EXPECT_NE(Error({"copiar", "a"}).find("copiar"), std::string::npos);
  EXPECT_NE(Error({"copy"}).find("RUTA"), std::string::npos);
  EXPECT_NE(Error({"copy", "a", "--to"}).find("--to"), std::string::npos);
  Error({"copy", "--to=", "a"});
  EXPECT_NE(Error({"copy", "--bogus", "a"}).find("--bogus"), std::string::npos);
  Error({"copy", "-x", "a"});
  Error({"copy", "--json=1", "a"});
  Error({"drives", "x"});
  Error({"drives", "--to", "x"});
  Error({"drives", "--eject"});
  Error({"list"});
  Error({"list", "--to", "x", "a"});
  Error({"list", "--to", "x", "--eject"});
  Error({"verify", "--allow-partial"});
  Error({"open"});
  Error({"open", "a.orsc", "b.orsc"});
  Error({"open", "--to", "x", "a.orsc"});
  Error({"help", "copy"});
  EXPECT_NE(Error({"settings", "port=80"}).find("port=80"), std::string::npos);
  EXPECT_NE(Error({"settings", "verify"}).find("verify"), std::string::npos);
  Error({"settings", "=Si"});
  Error({"settings", "--to", "x"});
  Error({"settings", "--serve"});
}

TEST(ArgumentosTest, TheUsageNamesEveryCommandAndTheExitStatuses) {
  const std::string uso = Uso();
  for (const char* palabra : {"drives", "copy", "list", "open", "verify", "settings", "--to",
                              "--eject",
                              "--allow-partial", "--serve", "--json", "removable", "130",
                              "143"}) {
    EXPECT_NE(uso.find(palabra), std::string::npos) << palabra;
  }
}

}  // namespace
