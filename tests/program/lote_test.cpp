// Batch mode on real loop-mounted volumes plugged in during the batch: each gets the master
// set, is read back and ejected with no command; a stick pulled by hand is marked removed and
// never ejected; one too small, or outside the capacity window, gets nothing. The status page
// and /status.json tell what the rows tell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/FilaDispositivo.h"
#include "app/TPrograma.h"
#include "platform/locale.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/cerrar_programa.h"
#include "tests/support/esperar.h"
#include "tests/support/fallos_transferencia.h"
#include "tests/support/granja.h"
#include "tests/support/json_prueba.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unidades_volumenes.h"
#include "web/EstadoJson.h"
#include "web/PaginaWeb.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CompararArboles;
using testing_support::EscribirAzar;
using testing_support::Esperar;
using testing_support::UnidadesEnVolumenes;
using Tipo = TSucesoLote::TTipo;

bool Montado(const std::string& carpeta) {
  std::ifstream montajes("/proc/self/mounts");
  std::string dispositivo, lugar, resto;
  while (montajes >> dispositivo >> lugar && std::getline(montajes, resto)) {
    if (lugar == carpeta) return true;
  }
  return false;
}

class LoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unidades = std::make_unique<UnidadesEnVolumenes>(std::vector<UnidadesEnVolumenes::Unidad>{
        {u"D", u"FUENTE", 0xD0}, {u"E", u"AQUI", 0xE0}});
    if (!unidades->ok()) GTEST_SKIP() << unidades->error();
    EscribirAzar(Raiz(u"D") / "Lote/a.bin", (12 << 20) + 17, 1);
    EscribirAzar(Raiz(u"D") / "Lote/sub/b.txt", 1000, 2);
    programa.Entorno->TiempoError = 500;
    programa.Entorno->Verificar = true;
    programa.Informe = TInformeTrabajos(informes.path());
    programa.FormCreate();
    ASSERT_TRUE(testing_support::EsperarIdentidades(programa.DList));
  }
  void TearDown() override {
    testing_support::CerrarPrograma(programa);
  }

  fs::path Raiz(const std::u16string& letra) const { return unidades->Raiz(letra); }
  std::shared_ptr<TDHilo> Hilo(const std::u16string& letra) const {
    for (const auto& hilo : programa.DList) {
      if (hilo->GetAppRec().Letra == letra) return hilo;
    }
    return nullptr;
  }
  // The master set named by a copy to no stick, then the mode on.
  void Empezar() {
    ASSERT_EQ(programa.Copiar({(Raiz(u"D") / "Lote").string()}, {}, TModoCopia::Agregar,
                              nullptr).Origen,
              Hilo(u"D"));
    ASSERT_TRUE(programa.ModoLote(true, false).Activo);
  }
  // A stick plugged in: the table gets it, and the next ticks the rest.
  std::u16string Conectar(std::uint32_t serie, std::int64_t talla = 64 << 20) {
    const std::u16string letra =
        unidades->Conectar({{}, u"PALO", serie, 512, "ext4", talla});
    EXPECT_FALSE(letra.empty()) << unidades->error();
    return letra;
  }
  // Timer ticks until a stick's `vez`-th event of `tipo` comes; every event is kept in
  // `sucesos`. A stick ejected is pulled at once, as the user pulls it.
  const TSucesoLote* EsperarSuceso(std::uint32_t serie, Tipo tipo, int vez = 1) {
    const TSucesoLote* hallado = nullptr;
    Esperar([&] {
      programa.TimerVTimer();
      for (TSucesoLote& suceso : programa.TomarSucesosLote()) {
        if (suceso.Tipo == Tipo::Expulsado) unidades->Retirar(suceso.Unidad.Letra);
        sucesos.push_back(suceso);
      }
      int visto = 0;
      for (const TSucesoLote& suceso : sucesos) {
        if (suceso.Unidad.ID == serie && suceso.Tipo == tipo && ++visto == vez) hallado = &suceso;
      }
      return hallado != nullptr;
    }, std::chrono::seconds(120));
    // What did come instead, with its reason ("no se pudo expulsar (...)").
    if (hallado == nullptr) {
      for (const TSucesoLote& suceso : sucesos) {
        ADD_FAILURE() << std::hex << suceso.Unidad.ID << ": " << static_cast<int>(suceso.Tipo)
                      << " " << platform::ToUtf8(suceso.Motivo.Espanol());
      }
    }
    return hallado;
  }
  std::vector<Tipo> TiposDe(std::uint32_t serie) const {
    std::vector<Tipo> tipos;
    for (const TSucesoLote& suceso : sucesos) {
      if (suceso.Unidad.ID == serie) tipos.push_back(suceso.Tipo);
    }
    return tipos;
  }

  // The status page and /status.json say which sticks may be pulled, as the rows do, and give
  // the day's counts; the others may have been ejected meanwhile too.
  void ComoLoDiceElEstado(const TDHilo& expulsada) {
    const std::optional<testing_support::ValorJson> estado =
        testing_support::LeerJson(EstadoDispositivosJson(programa));
    ASSERT_TRUE(estado.has_value());
    const testing_support::ValorJson* lote = estado->Miembro("batch");
    ASSERT_NE(lote, nullptr);
    EXPECT_TRUE(lote->Miembro("active")->logico);
    const int verificadas = programa.CuentasLote().Verificados;
    EXPECT_GE(verificadas, 1);
    EXPECT_EQ(lote->Miembro("verified")->entero, verificadas);
    const auto& unidades_json = estado->Miembro("drives")->lista;
    ASSERT_EQ(unidades_json.size(), programa.DList.size());
    for (std::size_t i = 0; i < unidades_json.size(); ++i) {
      const bool expulsado = unidades_json[i].Miembro("ejected")->logico;
      EXPECT_EQ(expulsado, programa.Expulsada(*programa.DList[i])) << i;
      if (programa.DList[i].get() == &expulsada) {
        EXPECT_TRUE(expulsado);
      }
    }
    const std::string pagina = platform::ToUtf8(IdHTTPServerCommandGet(programa));
    EXPECT_NE(pagina.find("Expulsado: puede retirarse"), std::string::npos) << pagina;
    EXPECT_NE(pagina.find("Lote de hoy: " + std::to_string(verificadas) + " verificadas"),
              std::string::npos)
        << pagina;
  }

  testing_support::TempFolder informes;
  std::unique_ptr<UnidadesEnVolumenes> unidades;
  TPrograma programa;
  std::vector<TSucesoLote> sucesos;
};

TEST_F(LoteTest, SticksPluggedAtDifferentTimesAreEachGivenTheSetVerifiedAndEjected) {
  // Turned on before a copy names the master set, the mode waits for one and says so; a stick
  // plugged meanwhile was there when the set was named, and is the user's to choose.
  const TResultadoLote sin_maestro = programa.ModoLote(true, false);
  EXPECT_TRUE(sin_maestro.Activo);
  EXPECT_NE(sin_maestro.Aviso.find(u"arrastre"), std::u16string::npos);
  const std::u16string antes = Conectar(0x100);
  for (int i = 0; i < 5; ++i) programa.TimerVTimer();
  ASSERT_TRUE(testing_support::EsperarIdentidades(programa.DList));
  Empezar();

  const std::uint32_t series[] = {0x101, 0x102, 0x103};
  std::vector<std::u16string> letras;
  for (std::uint32_t serie : series) {
    letras.push_back(Conectar(serie));
    ASSERT_NE(EsperarSuceso(serie, Tipo::Dado), nullptr);
  }
  for (std::size_t i = 0; i < letras.size(); ++i) {
    const std::string montaje = Raiz(letras[i]).string();
    const TSucesoLote* expulsado = EsperarSuceso(series[i], Tipo::Expulsado);
    ASSERT_NE(expulsado, nullptr) << i;
    EXPECT_EQ(TiposDe(series[i]), (std::vector<Tipo>{Tipo::Dado, Tipo::Acabado, Tipo::Expulsado}));
    EXPECT_EQ(expulsado->Resultado, TResultado::Verificado);
    EXPECT_FALSE(Montado(montaje)) << montaje;
    // Its row stays, saying it may be pulled.
    const std::shared_ptr<TDHilo> hilo = Hilo(letras[i]);
    ASSERT_NE(hilo, nullptr);
    EXPECT_EQ(EstadoFila(programa.Fila(*hilo)), TEstadoFila::Expulsado);
    EXPECT_EQ(PalabraFila(programa.Fila(*hilo)), u"Expulsado: puede retirarse");
    if (i == 0) ComoLoDiceElEstado(*hilo);
    // Plugged back in, it holds the whole set.
    ASSERT_TRUE(unidades->Reconectar(letras[i]));
    EXPECT_EQ(CompararArboles((Raiz(u"D") / "Lote").string(),
                              (Raiz(letras[i]) / "Lote").string()),
              "")
        << i;
  }
  // Plugged back in, each is given the set again: it holds it already, so nothing is written,
  // and its manifest is read back before it leaves.
  for (std::size_t i = 0; i < letras.size(); ++i) {
    const TSucesoLote* otra_vez = EsperarSuceso(series[i], Tipo::Expulsado, 2);
    ASSERT_NE(otra_vez, nullptr) << i;
    EXPECT_EQ(otra_vez->Resultado, TResultado::Verificado);
    EXPECT_EQ(TiposDe(series[i]), (std::vector<Tipo>{Tipo::Dado, Tipo::Acabado, Tipo::Expulsado,
                                                     Tipo::Dado, Tipo::Acabado, Tipo::Expulsado}));
  }
  // The sticks there before the set was named were not the user's choice.
  EXPECT_TRUE(TiposDe(0xE0).empty());
  EXPECT_FALSE(fs::exists(Raiz(u"E") / "Lote"));
  EXPECT_TRUE(TiposDe(0x100).empty());
  EXPECT_FALSE(fs::exists(Raiz(antes) / "Lote"));
  const TCuentasLote cuentas = programa.CuentasLote();
  EXPECT_EQ(cuentas.Verificados, 6);
  EXPECT_EQ(cuentas.Fallidos, 0);
  EXPECT_EQ(cuentas.EnCurso, 0);
  // The report holds each stick's two jobs, each given by the batch.
  std::ifstream informe(fs::path(informes.path()) / "informe.jsonl");
  int registros = 0;
  for (std::string linea; std::getline(informe, linea); ++registros) {
    const std::optional<testing_support::ValorJson> registro = testing_support::LeerJson(linea);
    ASSERT_TRUE(registro.has_value()) << linea;
    EXPECT_TRUE(registro->Miembro("batch")->logico) << linea;
    EXPECT_EQ(registro->Texto("result"), "verified") << linea;
  }
  EXPECT_EQ(registros, 6);
}

TEST_F(LoteTest, AStickPulledMidJobIsRemovedNotEjectedAndOneTooSmallOrOfAnotherSizeGetsNothing) {
  // The first stick given the set is the capacity window's centre.
  programa.MargenCapacidad = 10;
  Empezar();
  // Its writes hang until it has been pulled.
  testing_support::FallosTransferencia fallos;
  const std::u16string letra = Conectar(0x201);
  fallos.Colgar(Raiz(letra).string());
  ASSERT_NE(EsperarSuceso(0x201, Tipo::Dado), nullptr);
  ASSERT_TRUE(Esperar([&] {
    programa.TimerVTimer();
    return fallos.colgadas() > 0;
  }));
  ASSERT_TRUE(unidades->Quitar(letra));
  fallos.Liberar();
  const TSucesoLote* acabado = EsperarSuceso(0x201, Tipo::Acabado);
  ASSERT_NE(acabado, nullptr);
  EXPECT_EQ(acabado->Resultado, TResultado::Quitado);

  // 96 MiB is half again the first one's 64 MiB.
  const std::u16string grande = Conectar(0x203, 96 << 20);
  const TSucesoLote* otra_talla = EsperarSuceso(0x203, Tipo::Rechazado);
  ASSERT_NE(otra_talla, nullptr);
  EXPECT_NE(otra_talla->Motivo.Espanol().find(u"10 % de la de la primera"), std::u16string::npos)
      << platform::ToUtf8(otra_talla->Motivo.Espanol());
  EXPECT_FALSE(fs::exists(Raiz(grande) / "Lote"));

  // 8 MiB cannot hold the 12 MiB of the set: refused before anything is written.
  programa.MargenCapacidad = 0;
  const std::u16string pequena = Conectar(0x202, 8 << 20);
  const TSucesoLote* rechazo = EsperarSuceso(0x202, Tipo::Rechazado);
  ASSERT_NE(rechazo, nullptr);
  EXPECT_NE(rechazo->Motivo.Espanol().find(u"no cabe"), std::u16string::npos);
  EXPECT_FALSE(fs::exists(Raiz(pequena) / "Lote"));

  for (int i = 0; i < 5; ++i) programa.TimerVTimer();
  for (TSucesoLote& suceso : programa.TomarSucesosLote()) sucesos.push_back(suceso);
  EXPECT_EQ(TiposDe(0x201), (std::vector<Tipo>{Tipo::Dado, Tipo::Acabado}));
  EXPECT_EQ(TiposDe(0x202), (std::vector<Tipo>{Tipo::Rechazado}));
  EXPECT_EQ(TiposDe(0x203), (std::vector<Tipo>{Tipo::Rechazado}));
  const TCuentasLote cuentas = programa.CuentasLote();
  EXPECT_EQ(cuentas.Verificados, 0);
  EXPECT_EQ(cuentas.Fallidos, 3);
}

}  // namespace
