// A row's state in words, what a stopped copy shows, and the summary line of a job.
#include <gtest/gtest.h>

#include "app/FilaDispositivo.h"
#include "platform/locale.h"

namespace {

// Checks how a row turns into a state, a word, a percentage and a line of text, and how a list of
// rows turns into the summary of a job. The rows are built in memory by Fila, with no worker or
// drive behind them. A test then sets what Fila leaves alone, such as Detenido, Omitidos or the
// verified flag, and compares whole strings, so a change in spacing, plural or punctuation fails
// here too. The tests share nothing but the locale, which is fixed before and given back after a
// test.
class EstadosFilaTest : public ::testing::Test {
 protected:
  // The expected texts hold formatted sizes and times, so the format must not depend on the
  // machine that runs the tests.
  void SetUp() override { platform::SetLocaleForTests(platform::LocaleFormat{}); }
  void TearDown() override { platform::ResetLocale(); }

  // The same figures go into the snapshot (DPos, DFin) and into the job (TrabajoPos, TrabajoFin),
  // and lec into both the snapshot and its speed. A test that needs the two to differ must change
  // the row afterwards.
  static TFila Fila(TEstado estado, std::int64_t hecho, std::int64_t total,
                    std::int64_t velocidad = 0, double termina = 0, std::uint32_t lec = 0) {
    TFila fila;
    fila.Foto.HRec = {u"STICK", u"E", 2, 512, 4096};
    fila.Foto.Estado = estado;
    fila.Foto.DPos = hecho;
    fila.Foto.DFin = total;
    fila.Foto.LEC = lec;
    // The 1 << 20 is 1048576 bytes, which the line of a row shows as "Libre 1.00 Mb".
    fila.Foto.Capacidad = {true, false, 1 << 20};
    fila.Foto.Velocidad = {lec, velocidad, termina};
    fila.TrabajoPos = hecho;
    fila.TrabajoFin = total;
    return fila;
  }
};

// The table fixes which fact wins. An error code outranks the worker's state: Escribiendo with 21
// is Fallido. Detenido replaces a queued, writing or verifying state, but a stick that is
// Terminado stays so.
TEST_F(EstadosFilaTest, EveryStateHasItsWordAndAColourOfItsOwn) {
  const struct {
    TEstado estado;
    std::uint32_t lec;
    bool detenido;
    TEstadoFila esperado;
    const char16_t* palabra;
    // Verified changes the word and not the state: both Terminado rows expect
    // TEstadoFila::Terminado. It comes last, with a default, so the other rows can leave it out.
    bool verificado = false;
  } casos[] = {
      {TEstado::Reposo, 0, false, TEstadoFila::Reposo, u"Sin trabajo"},
      {TEstado::EnCola, 0, false, TEstadoFila::EnCola, u"En cola"},
      {TEstado::Escribiendo, 0, false, TEstadoFila::Escribiendo, u"Escribiendo"},
      {TEstado::Sincronizando, 0, false, TEstadoFila::Sincronizando, u"Sincronizando..."},
      {TEstado::Verificando, 0, false, TEstadoFila::Verificando, u"Verificando"},
      {TEstado::Verificando, 0, true, TEstadoFila::Detenido, u"Detenido"},
      {TEstado::Terminado, 0, false, TEstadoFila::Terminado, u"Terminado: puede retirarse"},
      {TEstado::Terminado, 0, false, TEstadoFila::Terminado, u"Verificado: puede retirarse",
       true},
      {TEstado::Fallido, 21, false, TEstadoFila::Fallido, u"Fallido"},
      {TEstado::Escribiendo, 21, false, TEstadoFila::Fallido, u"Fallido"},
      {TEstado::Quitado, 0, false, TEstadoFila::Quitado, u"Quitado"},
      {TEstado::Escribiendo, 0, true, TEstadoFila::Detenido, u"Detenido"},
      {TEstado::EnCola, 0, true, TEstadoFila::Detenido, u"Detenido"},
      {TEstado::Terminado, 0, true, TEstadoFila::Terminado, u"Terminado: puede retirarse"},
  };
  for (const auto& caso : casos) {
    TFila fila = Fila(caso.estado, 10, 20, 0, 0, caso.lec);
    fila.Detenido = caso.detenido;
    fila.Foto.Comprobacion.Verificado = caso.verificado;
    EXPECT_EQ(EstadoFila(fila), caso.esperado) << platform::ToUtf8(caso.palabra);
    EXPECT_EQ(PalabraEstado(EstadoFila(fila), false, caso.verificado), caso.palabra);
  }
  // The source reads and is simply done.
  EXPECT_EQ(PalabraEstado(TEstadoFila::Escribiendo, true, false), u"Leyendo");
  // The words for a source leave out "puede retirarse", which a finished destination has.
  EXPECT_EQ(PalabraEstado(TEstadoFila::Terminado, true, false), u"Terminado");
}

TEST_F(EstadosFilaTest, SpeedShowsOnlyWhileDataMoves) {
  const double termina = 0.5;  // 12:00:00
  // 10 of 20 bytes give 50%, and 1 << 20 bytes a second give 1.00 Mb/Seg.
  TFila escribiendo = Fila(TEstado::Escribiendo, 10, 20, 1 << 20, termina);
  EXPECT_EQ(LineaFila(escribiendo),
            u"STICK (E)  Libre 1.00 Mb 50% 1.00 Mb/Seg. Termina " +
                platform::FormatLongTime(termina));
  // Stopped, done or queued: the last speed would be stale.
  TFila detenida = escribiendo;
  detenida.Detenido = true;
  // The space after the percentage stays when the speed is left out, and the comparison is exact.
  EXPECT_EQ(LineaFila(detenida), u"STICK (E)  Libre 1.00 Mb 50% ");
  EXPECT_EQ(LineaFila(Fila(TEstado::Terminado, 20, 20, 1 << 20, termina)),
            u"STICK (E)  Libre 1.00 Mb 100% ");
  EXPECT_EQ(LineaFila(Fila(TEstado::EnCola, 0, 20, 1 << 20, termina)),
            u"STICK (E)  Libre 1.00 Mb 0% ");
  // Past the total by sector rounding: no more than 100 %.
  EXPECT_EQ(PorcentajeTrabajo(Fila(TEstado::Terminado, 30, 20)), 100);
  // A total of zero has no percentage. The -1 keeps a row without a job apart from a queued one,
  // whose 0 of 20 is a real 0%.
  EXPECT_EQ(PorcentajeTrabajo(Fila(TEstado::Reposo, 0, 0)), -1);
}

TEST_F(EstadosFilaTest, SummaryOfAJobWithOneFailedStick) {
  TFila origen = Fila(TEstado::Escribiendo, 50, 100, 1 << 20, 0.6);
  origen.Foto.EsOrigen = true;
  const std::vector<TFila> filas = {
      origen,
      Fila(TEstado::Terminado, 100, 100),
      Fila(TEstado::Escribiendo, 40, 100, 1 << 20, 0.70),
      Fila(TEstado::Escribiendo, 90, 100, 1 << 20, 0.65),
      Fila(TEstado::Fallido, 30, 100, 0, 0, 112),
      Fila(TEstado::Reposo, 0, 0),  // a stick outside the job
  };
  // Six rows give four sticks: neither the source nor the idle row with a total of zero is
  // counted.
  const TResumen resumen = Resumir(filas);
  EXPECT_EQ(resumen.Memorias, 4);
  EXPECT_EQ(resumen.Terminadas, 1);
  EXPECT_EQ(resumen.Fallidas, 1);
  // The slowest stick at work decides: 100 - 40 = 60 against 100 - 90 = 10. The failed one would
  // have 70 left, but it will write no more and is passed over.
  EXPECT_EQ(resumen.Quedan, 60);
  // The latest finish of the sticks at work, 0.70 rather than 0.65, as the job ends with its last
  // stick.
  EXPECT_DOUBLE_EQ(resumen.Termina, 0.70);
  EXPECT_EQ(TextoResumen(resumen),
            u"Copia: 4 memorias, 1 terminada, 1 fallida. Quedan 60.00 Byte en la más lenta. "
            u"Termina " + platform::FormatLongTime(0.70) + u".");
}

TEST_F(EstadosFilaTest, SummaryWhenStoppedWhenQueuedAndWhenDone) {
  // A stopped stick still counts its 60 remaining bytes, but "Detenida." takes the place of the
  // finish time.
  TFila detenida = Fila(TEstado::Escribiendo, 40, 100, 1 << 20, 0.7);
  detenida.Detenido = true;
  EXPECT_EQ(TextoResumen(Resumir({detenida, Fila(TEstado::Terminado, 100, 100)})),
            u"Copia: 2 memorias, 1 terminada, 0 fallidas. Quedan 60.00 Byte en la más lenta. "
            u"Detenida.");
  // A stick still queued has no speed yet: no finish time can be told.
  const TResumen en_cola =
      Resumir({Fila(TEstado::Escribiendo, 40, 100, 1 << 20, 0.7), Fila(TEstado::EnCola, 0, 100)});
  // Zero stands for no finish time, although the writing stick has 0.7: a time that ignored the
  // queued stick would be too early.
  EXPECT_EQ(en_cola.Termina, 0);
  // The queued stick has all its 100 bytes to go, more than the 60 of the writing one.
  EXPECT_EQ(en_cola.Quedan, 100);
  // The job is over once no stick is at work, even if one of them failed; the remaining bytes are
  // then left out.
  EXPECT_EQ(TextoResumen(Resumir({Fila(TEstado::Terminado, 100, 100),
                                  Fila(TEstado::Fallido, 1, 100, 0, 0, 21)})),
            u"Copia: 2 memorias, 1 terminada, 1 fallida. Terminada.");
  EXPECT_EQ(TextoResumen(Resumir({Fila(TEstado::Reposo, 0, 0)})), u"Sin copia en curso.");
}

// A stick whose job left entries out ends in a state of its own, never plainly done or
// verified, also when nothing else was left for it to write; the summary counts it.
TEST_F(EstadosFilaTest, AStickWithEntriesLeftOutSaysSoAndHowMany) {
  // Omissions outrank verification, and turn even a Reposo row into ConOmisiones. They do not hide
  // work under way or a failure.
  const struct {
    TEstado estado;
    std::int64_t omitidos;
    bool verificado;
    TEstadoFila esperado;
    const char16_t* palabra;
  } casos[] = {
      {TEstado::Terminado, 3, true, TEstadoFila::ConOmisiones, u"Terminado con 3 omitidos"},
      {TEstado::Terminado, 1, false, TEstadoFila::ConOmisiones, u"Terminado con 1 omitido"},
      {TEstado::Reposo, 2, false, TEstadoFila::ConOmisiones, u"Terminado con 2 omitidos"},
      {TEstado::Escribiendo, 2, false, TEstadoFila::Escribiendo, u"Escribiendo"},
      {TEstado::Fallido, 2, false, TEstadoFila::Fallido, u"Fallido"},
      {TEstado::Terminado, 0, true, TEstadoFila::Terminado, u"Verificado: puede retirarse"},
  };
  for (const auto& caso : casos) {
    // The failed case alone gets an error code, since a code would make the other rows Fallido as
    // well.
    TFila fila = Fila(caso.estado, 100, 100, 0, 0, caso.estado == TEstado::Fallido ? 5 : 0);
    fila.Omitidos = caso.omitidos;
    fila.Foto.Comprobacion.Verificado = caso.verificado;
    EXPECT_EQ(EstadoFila(fila), caso.esperado) << platform::ToUtf8(caso.palabra);
    EXPECT_EQ(PalabraFila(fila), caso.palabra);
    // Bites on the ConOmisiones rows alone: that state must not count as active, or a finished job
    // would seem to be running.
    EXPECT_FALSE(Activo(EstadoFila(fila)) && caso.esperado == TEstadoFila::ConOmisiones);
  }
  TFila con_omisiones = Fila(TEstado::Terminado, 100, 100);
  con_omisiones.Omitidos = 4;
  // A stick with omissions is counted twice, among the 2 finished and in the clause of its own.
  // That clause is absent from the summaries of jobs without omissions.
  EXPECT_EQ(TextoResumen(Resumir({con_omisiones, Fila(TEstado::Terminado, 100, 100)})),
            u"Copia: 2 memorias, 2 terminadas, 0 fallidas, 1 con omitidos. Terminada.");
}

}  // namespace
