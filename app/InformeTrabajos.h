// The job report: one record per stick and job, appended to a CSV file and a JSON-lines file in
// the user's data folder, so that a batch shipped to others can be accounted for afterwards:
// when, which stick, how much, how fast, and whether every byte was read back and matched.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/NombresEstado.h"
#include "app/PlanNombres.h"
#include "engine/TDHilo.h"

struct TRegistroTrabajo {
  double Hora = 0;  // when the stick's job ended, as the program's clock gives it
  std::u16string Etiqueta;
  std::uint32_t Serie = 0;
  std::int64_t Archivos = 0;
  std::int64_t Bytes = 0;
  double SegundosHecho = -1;       // to every byte on the device; -1: never
  double SegundosVerificado = -1;  // to every file read back and matched; -1: never
  TResultado Resultado = TResultado::EnCurso;
  std::uint32_t Error = 0;
  std::vector<std::u16string> Fallidos;  // files that differed again after a copy made anew
  std::vector<TOmision> Omitidos;        // entries of the job left out on the stick
  // The stick as the device list knew it, for where it was and what it is: its port, the
  // port's name, its hardware serial and capacity.
  THRec Unidad;
  std::u16string Equipo;   // the machine that wrote it
  std::u16string Version;  // the program's
  bool Lote = false;       // batch mode gave the stick its job
};

// time,label,serial,files,bytes,seconds_done,seconds_verified,mb_s,result,error,differing,port,
// slot,hardware_serial,capacity,host,version,batch (the entries left out are in the JSON line
// alone, so that the CSV keeps its columns; the columns from port on came later, after the
// others, so that a reader of the first ones reads them where they were). In the JSON line,
// port to capacity are CamposPuerto's; batch is true or false.
std::string LineaCsv(const TRegistroTrabajo& registro);
std::string LineaJson(const TRegistroTrabajo& registro);

// $XDG_DATA_HOME/orsanta, else ~/.local/share/orsanta; empty when neither is known.
std::string CarpetaInformes(const char* xdg_data_home, const char* home);
// That folder for the user running the program, from its environment.
std::string CarpetaInformesDelUsuario();

// The records of one day: how many sticks ended verified, done (without the read-back or with
// entries left out), and failed or removed.
struct TCuentasInforme {
  int Verificados = 0;
  int Terminados = 0;
  int Fallidos = 0;
};

// Main thread. Follows each destination from the start of its job to its end and writes the
// record then; also a job that began and ended between two looks (its total grew meanwhile).
class TInformeTrabajos {
 public:
  explicit TInformeTrabajos(std::string carpeta) : carpeta_(std::move(carpeta)) {}
  const std::string& Carpeta() const { return carpeta_; }
  // The records of informe.jsonl written on the local day of `ahora`, whoever wrote them (the
  // window or the command line); only its last MiB is read, never through a link.
  TCuentasInforme CuentasDelDia(double ahora) const;

  // A destination's snapshot at `segundos` of a steady clock, and `ahora` of the program's, with
  // what its job left out. The record counts the files the job gave their final name and their
  // bytes: what reached the stick, also when it failed half-way.
  // `lote`: batch mode gave the stick its job.
  void Observar(TIdDestino id, const TInstantanea& foto, double segundos, double ahora,
                const std::vector<TOmision>& omitidos, bool lote);

 private:
  struct TSeguimiento {
    bool EnCurso = false;
    double Inicio = 0;
    double Hecho = -1;
    // The last look while no job was followed: the job that follows began after it.
    double Visto = -1;
    std::int64_t FinVisto = 0;
  };
  void Escribir(const TRegistroTrabajo& registro) const;

  std::string carpeta_;
  std::map<TIdDestino, TSeguimiento> seguimientos_;
};
