// The settings: their clamps, the HTTP server they drive (reached with a real client), and the
// settings file, byte for byte and damaged in every way a test can think of.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "app/TallaStr.h"
#include "records/Codificacion.h"
#include "app/TPrograma.h"
#include "tests/support/scoped_drives.h"
#include "tests/support/servidor_local.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vista_simple.h"

namespace {

using testing_support::Cliente;
using testing_support::SocketLocal;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;
// In hex this is 0xA643, so a file starts with the bytes 43 A6 00 00, low byte first. A file with
// another number here is refused whole.
constexpr std::int32_t kVersion = 42563;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an error of its own.
std::string Leer(const std::string& ruta) {
  std::ifstream archivo(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, flushed and closed at the end of the statement, so the program can
// read the file straight after the call. Truncating matters because tests write shorter files over
// longer ones.
void Escribir(const std::string& ruta, const std::string& bytes) {
  std::ofstream(ruta, std::ios::binary | std::ios::trunc) << bytes;
}

// A settings file as the program writes it.
std::string Archivo(std::int32_t version, const std::array<platform::Color, 3>& colores,
                    const std::vector<std::u16string>& textos) {
  // The layout is a four-byte version, three colours of four bytes each, then each text as a
  // four-byte count of its UTF-16 units followed by two bytes per unit. "60" thus takes 4 + 2 * 2
  // = 8 bytes.
  std::string bytes;
  EscribirEntero(bytes, version);
  for (platform::Color color : colores) EscribirPalabra(bytes, color);
  for (const auto& texto : textos) EscribirCadena(bytes, texto);
  return bytes;
}

// A port nobody listens on right now.
std::uint16_t PuertoLibre() {
  // The socket goes out of scope on return and gives the port back, so the server under test can
  // then listen on it. Callers check for 0 before they use the number.
  SocketLocal libre;
  return libre.Puerto();
}

// A refused or timed-out connection gives an empty result, which is tested before the status is
// read. A server that is off therefore answers false, not with a crash.
bool Responde(std::uint16_t puerto) {
  auto cliente = Cliente(puerto);
  cliente.set_connection_timeout(2);
  const auto respuesta = cliente.Get("/");
  return respuesta && respuesta->status == 200;
}

const std::array<platform::Color, 3> kColoresIniciales = {
    platform::Rgb(255, 160, 128), platform::Rgb(0, 210, 210), platform::Rgb(210, 0, 210)};
// The last colour is written as a raw number because its top byte is not zero, which the other
// colours here do not have. It shows that all 32 bits survive the file.
const std::array<platform::Color, 3> kOtrosColores = {
    platform::Rgb(1, 2, 3), platform::Rgb(4, 5, 6), 0x02070809u};

class ConfiguracionTest : public ::testing::Test {
 protected:
  // The path is set before FormCreate, which would otherwise choose one beside the test program.
  // The memory comes after it, since Memoria reads the settings again and so replaces what was
  // worked out from the real machine's memory.
  void SetUp() override {
    ASSERT_TRUE(carpeta.ok());
    programa.RutaConfiguracion = ruta;
    programa.FormCreate();
    // Every test runs on a machine of 8 GiB.
    Memoria(8 * kGiB);
  }
  // FormDestroy also saves the settings, into the temporary folder. One test calls it itself, so
  // it has to bear a second call here.
  void TearDown() override { programa.FormDestroy(); }

  // The default and the upper limit of the memory row both depend on the machine's total, so
  // setting the total alone would leave a stale value. Reading the settings again brings it into
  // line.
  void Memoria(std::int64_t total) {
    programa.Entorno->MemoriaTotal = total;
    programa.LeerConfiguracion();
  }
  // Reads `bytes` as the settings file.
  void Cargar(const std::string& bytes) {
    Escribir(ruta, bytes);
    programa.LeerConfiguracion();
  }
  // The colours are loaded one by one into a plain array, so that a test can compare all three at
  // once.
  std::array<platform::Color, 3> Colores() const {
    const TColores& e = programa.Colores;
    return {e.ColorOrigen.load(), e.ColorDestino.load(), e.ColorError.load()};
  }
  using Valores = std::array<std::u16string, 10>;
  // The settings saved now, read by the next start: it serves the status page on `puerto`.
  void SiguienteArranqueSirve(std::uint16_t puerto) {
    // The port has to be free by now, and `programa` must not be listening on it, or the second
    // program could not open it. Both programs share the file through `ruta`, which is the one way
    // the choice passes between them.
    ASSERT_TRUE(programa.GuardarConfiguracion());
    TPrograma siguiente(vista);
    siguiente.RutaConfiguracion = ruta;
    siguiente.FormCreate();
    EXPECT_TRUE(siguiente.IdHTTPServer->Active());
    EXPECT_EQ(siguiente.Valores[4], u"Si");
    EXPECT_TRUE(Responde(puerto));
    siguiente.FormDestroy();
  }

  // Members are built in this order and destroyed in reverse: `ruta` needs the folder, and
  // `programa` holds on to the view, so both must exist before it and outlive it.
  testing_support::ScopedFakeDrives unidades;
  testing_support::TempFolder carpeta;
  const std::string ruta = carpeta.path() + "/Orsanta.cfg";
  testing_support::VistaSimple vista;
  TPrograma programa{vista};
};

// The default memory is three tenths of the total, 2.4 GiB of 8, yet the row shows whole GiB, "2".
// Saving writes that text, so reading the file back gives exactly 2 GiB.
TEST_F(ConfiguracionTest, DefaultsAreWrittenByteForByte) {
  // Not rounded to whole GiB until a file has been read back.
  EXPECT_EQ(programa.Entorno->MemoriaLibre.load(), 8 * kGiB * 3 / 10);
  EXPECT_EQ(programa.Entorno->TiempoError.load(), 15000u);
  EXPECT_TRUE(programa.UsarCaminoOrigen);
  EXPECT_FALSE(programa.IdHTTPServer->Active());
  EXPECT_EQ(programa.IdHTTPServer->Port(), 80);
  EXPECT_EQ(Colores(), kColoresIniciales);
  EXPECT_EQ(programa.Valores,
            (Valores{u"2", u"15", u"Si", u"80", u"No", u"Si", u"Si", u"No", u"No", u"0"}));

  programa.GuardarConfiguracion();
  // The length is given because the bytes hold zeros, at which a plain literal would end: 16 for
  // version and colours, 6 for "2", and 8 for each two-letter text. The literals are split so that
  // a digit after an escape is not taken as part of it.
  const std::string esperado(
      "\x43\xA6\x00\x00"
      "\xFF\xA0\x80\x00"
      "\x00\xD2\xD2\x00"
      "\xD2\x00\xD2\x00"
      "\x01\x00\x00\x00" "2\x00"
      "\x02\x00\x00\x00" "1\x00" "5\x00"
      "\x02\x00\x00\x00" "S\x00" "i\x00"
      "\x02\x00\x00\x00" "8\x00" "0\x00"
      "\x02\x00\x00\x00" "N\x00" "o\x00",
      16 + 6 + 8 + 8 + 8 + 8);
  EXPECT_EQ(Leer(ruta), esperado);

  programa.LeerConfiguracion();
  EXPECT_EQ(programa.Entorno->MemoriaLibre.load(), 2 * kGiB);
}

TEST_F(ConfiguracionTest, AFileRunsThroughEveryRowAndTheServer) {
  const std::uint16_t puerto = PuertoLibre();
  ASSERT_NE(puerto, 0);
  // The leading zero shows that the row is rewritten from the number that was read, and does not
  // just echo the file's text.
  const std::u16string texto_puerto = u"0" + EnteroStr(puerto);
  Cargar(Archivo(kVersion, kOtrosColores, {u"3", u"5000", u"No", texto_puerto, u"Si"}));

  EXPECT_EQ(Colores(), kOtrosColores);
  EXPECT_EQ(programa.Entorno->MemoriaLibre.load(), 3 * kGiB);
  // The file asks for 5000 seconds. The limit is 3600, held in milliseconds as 3600000, and the
  // row shows the limited value.
  EXPECT_EQ(programa.Entorno->TiempoError.load(), 3600000u);
  EXPECT_FALSE(programa.UsarCaminoOrigen);
  EXPECT_TRUE(programa.IdHTTPServer->Active());
  EXPECT_EQ(programa.IdHTTPServer->Port(), puerto);
  EXPECT_TRUE(Responde(puerto));
  // Shown as the settings are, the leading zero of the port gone.
  EXPECT_EQ(programa.Valores[1], u"3600");
  EXPECT_EQ(programa.Valores[3], texto_puerto.substr(1));
  EXPECT_EQ(programa.Valores[4], u"Si");
}

TEST_F(ConfiguracionTest, AFrontEndThatServesNoStatusNeverStartsTheServer) {
  const std::uint16_t puerto = PuertoLibre();
  ASSERT_NE(puerto, 0);
  // The flag must be set before the file is loaded, because loading a "Si" in the fifth row is
  // what would start the server. The port is still taken from the file.
  programa.ConServidorEstado = false;
  Cargar(Archivo(kVersion, kOtrosColores, {u"3", u"5", u"No", EnteroStr(puerto), u"Si"}));
  EXPECT_FALSE(programa.IdHTTPServer->Active());
  EXPECT_FALSE(Responde(puerto));
  EXPECT_EQ(programa.IdHTTPServer->Port(), puerto);
  EXPECT_TRUE(programa.ValidarVariable(5, u"Si"));
  EXPECT_FALSE(programa.IdHTTPServer->Active());
  // It keeps the choice all the same: saving it does not turn the window's status page off.
  EXPECT_EQ(programa.Valores[4], u"Si");
}

// One text typed into row 1 or 2 on a machine of a given size, with what must come of it.
// `es_numero` is the expected answer of ValidarVariable; blanks alone count as true although they
// change nothing.
struct TCasoValor {
  const char* nombre;
  int fila;
  std::int64_t memoria_total;
  std::u16string texto;
  bool es_numero;
  std::u16string mostrado;
  std::int64_t valor;  // MemoriaLibre in bytes (row 1) or TiempoError in ms (row 2)
};

class ValoresTest : public ConfiguracionTest,
                    public ::testing::WithParamInterface<TCasoValor> {};

TEST_P(ValoresTest, AreClampedAppliedAndShown) {
  const TCasoValor& c = GetParam();
  // The total is set before the text is checked because the limit for row 1 comes from it. Rows
  // count from 1 and `Valores` from 0, hence the `fila - 1` below.
  Memoria(c.memoria_total);
  EXPECT_EQ(programa.ValidarVariable(c.fila, c.texto), c.es_numero);
  EXPECT_EQ(programa.Valores[c.fila - 1], c.mostrado);
  if (c.fila == 1) {
    EXPECT_EQ(programa.Entorno->MemoriaLibre.load(), c.valor);
  } else {
    EXPECT_EQ(programa.Entorno->TiempoError.load(), c.valor);
  }
}

// Memory is held between 1 GiB and one less than the whole GiB of the machine: with 8.5 GiB,
// asking for 8 gives 8 - 1 = 7. With 1.5 GiB that limit would be 0, so the lower bound wins and
// gives 1. A text that is no number, or is too long for 64 bits, answers false and leaves the
// value in force, here the default: 2.4 GiB, shown as "2".
INSTANTIATE_TEST_SUITE_P(
    Filas, ValoresTest,
    ::testing::Values(
        TCasoValor{"memoria_cero", 1, 8 * kGiB, u"0", true, u"1", kGiB},
        TCasoValor{"memoria_negativa", 1, 8 * kGiB, u"-5", true, u"1", kGiB},
        TCasoValor{"memoria_valida", 1, 8 * kGiB, u"3", true, u"3", 3 * kGiB},
        TCasoValor{"memoria_con_espacios", 1, 8 * kGiB, u" 4 ", true, u"4", 4 * kGiB},
        TCasoValor{"memoria_con_signo", 1, 8 * kGiB, u"+6", true, u"6", 6 * kGiB},
        TCasoValor{"memoria_igual_al_total", 1, 8 * kGiB, u"8", true, u"7", 7 * kGiB},
        TCasoValor{"memoria_sobre_el_total", 1, 8 * kGiB, u"999", true, u"7", 7 * kGiB},
        TCasoValor{"memoria_total_fraccionaria", 1, 8 * kGiB + kGiB / 2, u"8", true, u"7",
                   7 * kGiB},
        TCasoValor{"maquina_de_menos_de_2_GiB", 1, kGiB + kGiB / 2, u"1", true, u"1", kGiB},
        TCasoValor{"maquina_de_menos_de_2_GiB_pide_mas", 1, kGiB * 19 / 10, u"5", true, u"1",
                   kGiB},
        TCasoValor{"memoria_no_numero", 1, 8 * kGiB, u"4x", false, u"2", 8 * kGiB * 3 / 10},
        TCasoValor{"memoria_desborda", 1, 8 * kGiB, u"99999999999999999999", false, u"2",
                   8 * kGiB * 3 / 10},
        TCasoValor{"memoria_solo_espacios", 1, 8 * kGiB, u"   ", true, u"2", 8 * kGiB * 3 / 10},
        TCasoValor{"espera_cero", 2, 8 * kGiB, u"0", true, u"1", 1000},
        TCasoValor{"espera_negativa", 2, 8 * kGiB, u"-1", true, u"1", 1000},
        TCasoValor{"espera_valida", 2, 8 * kGiB, u"30", true, u"30", 30000},
        TCasoValor{"espera_maxima", 2, 8 * kGiB, u"3600", true, u"3600", 3600000},
        TCasoValor{"espera_excesiva", 2, 8 * kGiB, u"5000", true, u"3600", 3600000},
        TCasoValor{"espera_signo_doble", 2, 8 * kGiB, u"+-3", false, u"15", 15000},
        TCasoValor{"espera_no_numero", 2, 8 * kGiB, u"Si", false, u"15", 15000}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(ConfiguracionTest, YesNoRowsTakeExactlySi) {
  // Spaces are dropped even inside the text, so "S i" counts as "Si", while case and accents must
  // match. Any other text means no but is shown as typed. "si" comes after "Si", so it has to turn
  // the setting off, not merely leave it off.
  const struct {
    std::u16string texto, mostrado;
    bool si;
  } casos[] = {{u"No", u"No", false}, {u"Si", u"Si", true}, {u"si", u"si", false},
               {u"SI", u"SI", false}, {u"S i", u"Si", true}, {u"Sí", u"Sí", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.texto.begin(), c.texto.end()));
    EXPECT_TRUE(programa.ValidarVariable(3, c.texto));
    EXPECT_EQ(programa.UsarCaminoOrigen, c.si);
    EXPECT_EQ(programa.Valores[2], c.mostrado);
  }
  // Other rows do nothing.
  const auto antes = programa.Valores;
  EXPECT_TRUE(programa.ValidarVariable(0, u"5"));
  // Row 8 does exist and takes "Si" in a later test. A text such as "5" is answered with true
  // there and leaves the shown "No" alone.
  EXPECT_TRUE(programa.ValidarVariable(8, u"5"));
  EXPECT_EQ(programa.Valores, antes);
}

TEST_F(ConfiguracionTest, APortOutsideItsRangeChangesNothing) {
  // All four are numbers, so the answer is true, but the port stays at 80 and the row goes back to
  // it. 65536 is the first value past the range, and cut to 16 bits it would become 0.
  for (const std::u16string texto : {u"0", u"70000", u"65536", u"-80"}) {
    SCOPED_TRACE(std::string(texto.begin(), texto.end()));
    programa.Valores[3] = texto;  // as typed into the editor
    EXPECT_TRUE(programa.ValidarVariable(4, texto));
    EXPECT_EQ(programa.IdHTTPServer->Port(), 80);
    EXPECT_EQ(programa.Valores[3], u"80");
    EXPECT_EQ(programa.Valores[4], u"No");
  }
  EXPECT_FALSE(programa.ValidarVariable(4, u"puerto"));
  EXPECT_EQ(programa.Valores[3], u"80");
  // Inactive, a new port is only taken.
  EXPECT_TRUE(programa.ValidarVariable(4, u"65535"));
  EXPECT_EQ(programa.IdHTTPServer->Port(), 65535);
  EXPECT_FALSE(programa.IdHTTPServer->Active());
}

TEST_F(ConfiguracionTest, APortChangeWhileActiveRestartsTheServerThere) {
  const std::uint16_t primero = PuertoLibre();
  ASSERT_NE(primero, 0);
  // The port goes first while the server is off, so it is merely noted. The "Si" in row 5 then
  // opens it.
  programa.ValidarVariable(4, EnteroStr(primero));
  programa.ValidarVariable(5, u"Si");
  ASSERT_TRUE(programa.IdHTTPServer->Active());
  ASSERT_TRUE(Responde(primero));

  // This port is asked for while the server still holds the first, so the two cannot be the same
  // and the last check on `primero` means something.
  const std::uint16_t segundo = PuertoLibre();
  ASSERT_NE(segundo, 0);
  programa.ValidarVariable(4, EnteroStr(segundo));
  EXPECT_TRUE(programa.IdHTTPServer->Active());
  EXPECT_EQ(programa.Valores[3], EnteroStr(segundo));
  EXPECT_EQ(programa.Valores[4], u"Si");
  EXPECT_TRUE(Responde(segundo));
  EXPECT_FALSE(Responde(primero));

  programa.ValidarVariable(5, u"No");
  EXPECT_FALSE(programa.IdHTTPServer->Active());
  EXPECT_FALSE(Responde(segundo));
}

TEST_F(ConfiguracionTest, ATakenPortLeavesTheServerInactive) {
  const std::uint16_t libre = PuertoLibre();
  ASSERT_NE(libre, 0);
  // The server is made active on a free port first, since a port change tries to listen at once
  // only when it is already running.
  programa.ValidarVariable(4, EnteroStr(libre));
  programa.ValidarVariable(5, u"Si");
  ASSERT_TRUE(programa.IdHTTPServer->Active());

  // Unlike PuertoLibre, this keeps the socket open, so the port stays taken until `ocupado` is
  // reset.
  auto ocupado = std::make_unique<SocketLocal>();
  const std::uint16_t puerto = ocupado->Puerto();
  ASSERT_NE(puerto, 0);
  // The notice is emptied so that the text compared below can come only from this change.
  programa.Aviso.clear();
  programa.ValidarVariable(4, EnteroStr(puerto));
  EXPECT_FALSE(programa.IdHTTPServer->Active());
  EXPECT_EQ(programa.IdHTTPServer->Port(), puerto);
  // A failed port change turns the row to "No", whereas the explicit "Si" further down stays
  // although the server fails in the same way. The difference decides what is saved for the next
  // start.
  EXPECT_EQ(programa.Valores[4], u"No");
  const std::u16string aviso = u"El servidor web no pudo escuchar en el puerto " +
                               EnteroStr(puerto) +
                               u" (en uso, o reservado a root): la página de estado no está "
                               u"disponible.";
  EXPECT_EQ(programa.Aviso, aviso) << "the status line says the page is gone";

  // "Si" on a taken port: still inactive, and the row keeps the choice, which is saved and
  // tried again at the next start; the status line says why nothing answers.
  programa.Aviso.clear();
  EXPECT_TRUE(programa.ValidarVariable(5, u"Si"));
  EXPECT_FALSE(programa.IdHTTPServer->Active());
  EXPECT_EQ(programa.Valores[4], u"Si");
  EXPECT_EQ(programa.Aviso, aviso);
  // The port must be given back before the next program starts, as that one has to listen on it.
  ocupado.reset();
  SiguienteArranqueSirve(puerto);
}

// A port taken while the program starts: the page is not served and the row says why, but the
// choice is kept and saved, so that the next start serves it once the port is free.
TEST_F(ConfiguracionTest, APortTakenAtStartKeepsTheChoiceForTheNextStart) {
  auto ocupado = std::make_unique<SocketLocal>();
  const std::uint16_t puerto = ocupado->Puerto();
  ASSERT_NE(puerto, 0);
  // Loading the file stands for the start here: it takes the port and the "Si" together and finds
  // the port occupied.
  Cargar(Archivo(kVersion, kOtrosColores, {u"3", u"5", u"No", EnteroStr(puerto), u"Si"}));
  EXPECT_FALSE(programa.IdHTTPServer->Active());
  EXPECT_EQ(programa.Valores[4], u"Si");
  // An empty text would mean that there is nothing to explain; here the choice is "Si" and no
  // server listens.
  EXPECT_NE(programa.ServidorSinEscuchar(), u"");
  ocupado.reset();
  SiguienteArranqueSirve(puerto);
}

TEST_F(ConfiguracionTest, AFileOfAnotherVersionIsIgnoredEntirely) {
  // Every value in this file is valid and would be taken under the right version, so the version
  // number alone must be what turns them away. Even the colours, which come right after it, stay
  // at their defaults.
  Cargar(Archivo(kVersion - 1, kOtrosColores, {u"3", u"60", u"No", u"81", u"No"}));
  EXPECT_EQ(Colores(), kColoresIniciales);
  EXPECT_EQ(programa.Valores,
            (Valores{u"2", u"15", u"Si", u"80", u"No", u"Si", u"Si", u"No", u"No", u"0"}));
  EXPECT_EQ(programa.Entorno->MemoriaLibre.load(), 8 * kGiB * 3 / 10);
}

// The first value that is not a number, or cannot be read whole, ends the reading: those
// before it stay applied, those after keep their defaults.
TEST_F(ConfiguracionTest, ReadingEndsAtTheFirstBadValue) {
  std::string cuenta_enorme = Archivo(kVersion, kOtrosColores, {u"3"});
  // The count promises about two thousand million units and hardly a byte follows. The reader has
  // to see that the text cannot be whole and stop there, keeping the "3" read before it.
  EscribirEntero(cuenta_enorme, 0x7FFFFFFF);
  cuenta_enorme += "6\0";
  std::string cuenta_negativa = Archivo(kVersion, kOtrosColores, {u"3"});
  // Taken as unsigned, -1 would be a huge count; it must end the reading in the same way.
  EscribirEntero(cuenta_negativa, -1);
  const struct {
    const char* nombre;
    std::string bytes;
  } casos[] = {
      {"no es numero", Archivo(kVersion, kOtrosColores, {u"3", u"1a", u"No", u"81", u"Si"})},
      {"cuenta enorme", cuenta_enorme},
      {"cuenta negativa", cuenta_negativa},
  };
  // In all three cases the colours and the first row are sound and the second row is the bad one.
  // So 3 GiB applies while the wait stays at 15 seconds, and the "81" and "Si" of the first case
  // are not reached.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Cargar(c.bytes);
    EXPECT_EQ(Colores(), kOtrosColores);
    EXPECT_EQ(programa.Valores,
              (Valores{u"3", u"15", u"Si", u"80", u"No", u"Si", u"Si", u"No", u"No", u"0"}));
    EXPECT_EQ(programa.Entorno->MemoriaLibre.load(), 3 * kGiB);
    EXPECT_EQ(programa.Entorno->TiempoError.load(), 15000u);
    EXPECT_TRUE(programa.UsarCaminoOrigen);
  }
}

// What start-up shows must always be settings in their ranges, as shown.
void ComprobarSensato(const TPrograma& P) {
  // The upper bound of 8 GiB relies on the memory that SetUp gives the machine.
  const std::int64_t libre = P.Entorno->MemoriaLibre.load();
  EXPECT_GE(libre, kGiB);
  EXPECT_LT(libre, 8 * kGiB);
  EXPECT_GE(P.Entorno->TiempoError.load(), 1000u);
  EXPECT_LE(P.Entorno->TiempoError.load(), 3600000u);
  EXPECT_GE(P.IdHTTPServer->Port(), 1);
  // Whole division matches what the row shows: the default of 2.4 GiB appears as "2".
  EXPECT_EQ(P.Valores[0], EnteroStr(libre / kGiB));
  EXPECT_EQ(P.Valores[1], EnteroStr(P.Entorno->TiempoError.load() / 1000));
  EXPECT_EQ(P.Valores[2], P.UsarCaminoOrigen ? u"Si" : u"No");
  EXPECT_EQ(P.Valores[3], EnteroStr(P.IdHTTPServer->Port()));
  // This holds for files that do not ask for a server on a port that cannot be opened; there the
  // row keeps "Si" while the server is inactive.
  EXPECT_EQ(P.Valores[4], P.IdHTTPServer->Active() ? u"Si" : u"No");
}

TEST_F(ConfiguracionTest, EveryTruncationKeepsWhatCameBeforeTheCut) {
  const std::vector<std::u16string> textos = {u"3", u"60", u"No", u"8081", u"No"};
  const std::string completo = Archivo(kVersion, kOtrosColores, textos);
  // Where each colour and each text ends.
  std::vector<std::size_t> fines = {8, 12, 16};
  // A text ends four bytes of count and two bytes per unit after the one before it. The ends are
  // 8, 12 and 16 for the colours, then 22, 30, 38, 50 and 58.
  for (const auto& texto : textos) fines.push_back(fines.back() + 4 + 2 * texto.size());
  // This ties the sums above to what Archivo really wrote; if the layout changes, the test stops
  // here and not in hundreds of misleading failures.
  ASSERT_EQ(fines.back(), completo.size());

  for (std::size_t largo = 0; largo < completo.size(); ++largo) {
    SCOPED_TRACE(largo);
    Cargar(completo.substr(0, largo));
    ComprobarSensato(programa);
    // A value counts once its last byte is there: a cut at 22 bytes applies the "3" of the first
    // row, a cut at 21 leaves the default. Below 4 bytes not even the version is whole, so
    // everything stays at its default.
    const auto entero = [&](std::size_t i) { return largo >= fines[i]; };
    const auto colores = Colores();
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(colores[i], entero(i) ? kOtrosColores[i] : kColoresIniciales[i]);
    }
    EXPECT_EQ(programa.Entorno->MemoriaLibre.load(), entero(3) ? 3 * kGiB : 8 * kGiB * 3 / 10);
    EXPECT_EQ(programa.Entorno->TiempoError.load(), entero(4) ? 60000u : 15000u);
    // The file says "No" and the default is yes, so the setting is true until the third text is
    // whole.
    EXPECT_EQ(programa.UsarCaminoOrigen, !entero(5));
    EXPECT_EQ(programa.IdHTTPServer->Port(), entero(6) ? 8081 : 80);
  }
}

TEST_F(ConfiguracionTest, RandomDamageStartsWithSaneValues) {
  const std::string completo =
      Archivo(kVersion, kOtrosColores, {u"3", u"60", u"No", u"8081", u"No"});
  // The seed is fixed and this generator gives the same sequence everywhere, so a failing round
  // can be repeated from its number.
  std::mt19937 azar(20160806);
  for (int vuelta = 0; vuelta < 500; ++vuelta) {
    std::string bytes = completo;
    const int cambios = 1 + static_cast<int>(azar() % 3);
    for (int i = 0; i < cambios; ++i) bytes[azar() % bytes.size()] = static_cast<char>(azar());
    // The length runs from 0 up to the full size, so a cut may also leave the bytes as they are.
    // Half of the rounds, more or less, skip the cut and test changed bytes alone.
    if (azar() % 2 == 0) bytes.resize(azar() % (bytes.size() + 1));
    SCOPED_TRACE(vuelta);
    Cargar(bytes);
    // Exact values cannot be expected, since a changed byte may turn one valid number into
    // another. What must hold is that each setting is in range and shown as it is.
    ComprobarSensato(programa);
  }
}

TEST_F(ConfiguracionTest, ShutDownSavesAndTheNextStartReadsBack) {
  programa.ValidarVariable(2, u"60");
  programa.ValidarVariable(3, u"No");
  // The colour is set directly, as no row of the editor holds it; saving has to take it from here.
  programa.Colores.ColorError = platform::Rgb(9, 8, 7);
  programa.FormDestroy();

  TPrograma siguiente(vista);
  siguiente.RutaConfiguracion = ruta;
  siguiente.FormCreate();
  EXPECT_EQ(siguiente.Entorno->TiempoError.load(), 60000u);
  EXPECT_FALSE(siguiente.UsarCaminoOrigen);
  EXPECT_EQ(siguiente.Colores.ColorError.load(), platform::Rgb(9, 8, 7));
  siguiente.FormDestroy();
}

// The read-back, the manifest, look-alike names and batch mode with its capacity window are kept
// beside the settings file, whose layout stays as it is; a start without that file, or with
// lines it cannot take, has the first two on and the others off.
TEST_F(ConfiguracionTest, TheOtherSettingsLiveInAFileOfTheirOwn) {
  EXPECT_TRUE(programa.Entorno->Verificar.load());
  EXPECT_TRUE(programa.Entorno->Manifiesto.load());
  EXPECT_FALSE(programa.NombresParecidos);
  // Rows 6 to 10 of the editor set them and show them.
  EXPECT_TRUE(programa.ValidarVariable(6, u" No "));
  EXPECT_FALSE(programa.Entorno->Verificar.load());
  EXPECT_EQ(programa.Valores[5], u"No");
  EXPECT_EQ(programa.Valores[6], u"Si");
  EXPECT_TRUE(programa.ValidarVariable(8, u"Si"));
  EXPECT_TRUE(programa.NombresParecidos);
  EXPECT_EQ(programa.Valores[7], u"Si");
  // Batch mode follows its row at once, waiting for the files it will give.
  EXPECT_TRUE(programa.ValidarVariable(9, u"Si"));
  EXPECT_TRUE(programa.LoteActivo());
  EXPECT_EQ(programa.Valores[8], u"Si");
  // A text that is no number is refused and the margin stays at 0, whereas 150 is accepted and
  // brought down to the limit of 90.
  EXPECT_FALSE(programa.ValidarVariable(10, u"diez"));
  EXPECT_EQ(programa.Valores[9], u"0");
  EXPECT_TRUE(programa.ValidarVariable(10, u"150"));
  EXPECT_EQ(programa.Valores[9], u"90");
  EXPECT_TRUE(programa.ValidarVariable(10, u"15"));
  EXPECT_EQ(programa.MargenCapacidad, 15);
  programa.GuardarConfiguracion();
  const std::string ajustes = ruta + ".verificacion";
  EXPECT_EQ(Leer(ajustes), "verificar=No\nmanifiesto=Si\nparecidos=Si\nlote=Si\nmargen=15\n");
  // The main file still holds just its five texts: 16 + 6 + 4 * 8 = 54 bytes, whatever rows 6 to
  // 10 say.
  EXPECT_EQ(Leer(ruta).size(), 16u + 6 + 8 + 8 + 8 + 8);

  // Each case starts again from the defaults, so a missing or unusable line does not inherit from
  // the case before. Only exact "Si" and "No" are taken, and a last line needs no line end. The
  // margin differs from the editor: 95 is limited to 90, but "123" is ignored and leaves 0, where
  // the editor turns 150 into 90.
  const struct {
    const char* texto;
    bool verificar;
    bool manifiesto;
    bool parecidos;
    bool lote;
    int margen;
  } casos[] = {
      {"verificar=No\nmanifiesto=No\nparecidos=Si\n", false, false, true, false, 0},
      {"manifiesto=No", true, false, false, false, 0},
      {"verificar=no\nmanifiesto=quizas\nparecidos=\nbasura\n=Si\n", true, true, false, false, 0},
      {"", true, true, false, false, 0},
      {"lote=Si\nmargen=95\n", true, true, false, true, 90},
      {"margen=-5\nmargen=123\nmargen=\nmargen=1x\n", true, true, false, false, 0},
      {"margen=07", true, true, false, false, 7},
  };
  for (const auto& caso : casos) {
    Escribir(ajustes, caso.texto);
    programa.LeerConfiguracion();
    EXPECT_EQ(programa.Entorno->Verificar.load(), caso.verificar) << caso.texto;
    EXPECT_EQ(programa.Entorno->Manifiesto.load(), caso.manifiesto) << caso.texto;
    EXPECT_EQ(programa.NombresParecidos, caso.parecidos) << caso.texto;
    // After reading the file the saved choice is what gets checked; LoteActivo was checked above,
    // after the change made through the editor.
    EXPECT_EQ(programa.ModoLoteGuardado, caso.lote) << caso.texto;
    EXPECT_EQ(programa.MargenCapacidad, caso.margen) << caso.texto;
    EXPECT_EQ(programa.Valores[6], caso.manifiesto ? u"Si" : u"No") << caso.texto;
    EXPECT_EQ(programa.Valores[7], caso.parecidos ? u"Si" : u"No") << caso.texto;
    EXPECT_EQ(programa.Valores[8], caso.lote ? u"Si" : u"No") << caso.texto;
  }
  std::filesystem::remove(ajustes);
  // The value is set against its default first, so that the true below must come from reading
  // without a file and cannot be left over.
  programa.Entorno->Verificar = false;
  programa.LeerConfiguracion();
  EXPECT_TRUE(programa.Entorno->Verificar.load());
}

TEST(ConfiguracionInicial, TheSettingsFileLiesBesideTheProgram) {
  testing_support::ScopedFakeDrives unidades;
  testing_support::TempFolder carpeta;
  testing_support::VistaSimple vista;
  TPrograma programa(vista);
  programa.FormCreate();
  // The link leads to the running binary, which gives the folder without relying on the working
  // directory or on how the test was called.
  const auto programa_ejecutable = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(programa.RutaConfiguracion,
            (programa_ejecutable.parent_path() / "Orsanta.cfg").string());
  // Shut-down writes elsewhere, so that tests leave no settings beside the test program.
  programa.RutaConfiguracion = carpeta.path() + "/Orsanta.cfg";
  programa.FormDestroy();
}

// An installed program keeps its settings in the user's configuration folder; a portable copy
// keeps them beside itself.
TEST(ConfiguracionInicial, WhereTheSettingsFileLies) {
  testing_support::TempFolder carpeta;
  const std::string portable = carpeta.path() + "/portable";
  const std::string con_archivo = carpeta.path() + "/con_archivo";
  std::filesystem::create_directories(portable);
  std::filesystem::create_directories(con_archivo);
  // The content is no valid settings file; for choosing the folder it is enough that the file is
  // there.
  Escribir(con_archivo + "/Orsanta.cfg", "x");
  const std::string casa = carpeta.path() + "/casa";
  // A null pointer stands for a variable that is not set. An existing portable folder wins over
  // the user's, even with no settings in it yet, while a system folder or one that does not exist
  // leads to XDG_CONFIG_HOME if absolute, else to .config under the home. With neither, the path
  // is empty.
  const struct {
    std::string programa;
    const char* xdg;
    const char* home;
    std::string esperado;
  } casos[] = {
      {portable, nullptr, casa.c_str(), portable + "/Orsanta.cfg"},
      {con_archivo, nullptr, casa.c_str(), con_archivo + "/Orsanta.cfg"},
      {"/usr/bin", nullptr, casa.c_str(), casa + "/.config/orsanta/Orsanta.cfg"},
      {"/usr/bin", "/xdg/conf", casa.c_str(), "/xdg/conf/orsanta/Orsanta.cfg"},
      // A relative XDG_CONFIG_HOME is to be ignored.
      {"/usr/local/bin", "conf", casa.c_str(), casa + "/.config/orsanta/Orsanta.cfg"},
      {"/opt/orsanta/bin", nullptr, nullptr, ""},
      {carpeta.path() + "/no/existe", nullptr, casa.c_str(), casa + "/.config/orsanta/Orsanta.cfg"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(RutaConfiguracionPara(caso.programa, caso.xdg, caso.home), caso.esperado)
        << caso.programa;
  }
}

// Shut-down makes the user's configuration folder when it is not there yet, for the user alone,
// and the next start reads the settings back from it.
TEST(ConfiguracionInicial, TheUsersFolderIsMadeOnSaving) {
  testing_support::ScopedFakeDrives unidades;
  testing_support::TempFolder carpeta;
  // Neither .config nor the folder inside it exists yet, so saving has to make both levels.
  const std::string ruta = carpeta.path() + "/.config/orsanta/Orsanta.cfg";
  {
    // The block ends the first program and its view before the second starts, so the colour can
    // reach the second only through the file.
    testing_support::VistaSimple vista;
    TPrograma programa(vista);
    programa.RutaConfiguracion = ruta;
    programa.FormCreate();
    programa.Colores.ColorDestino = platform::Rgb(1, 2, 3);
    programa.FormDestroy();
  }
  ASSERT_TRUE(std::filesystem::exists(ruta));
  // The mask leaves the nine read, write and execute bits, which must be exactly 0700: full access
  // for the owner and none for group or others.
  EXPECT_EQ(std::filesystem::status(carpeta.path() + "/.config/orsanta").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  testing_support::VistaSimple vista;
  TPrograma siguiente(vista);
  siguiente.RutaConfiguracion = ruta;
  siguiente.FormCreate();
  EXPECT_EQ(siguiente.Colores.ColorDestino.load(), platform::Rgb(1, 2, 3));
  siguiente.FormDestroy();
}

}  // namespace
