/*
 * Thin wrappers over Linux calls and /proc files that turn failures into exceptions. The memory
 * figures share one parser, CampoKb(), which opens the file anew at each call, so each figure is
 * current. PicoResidenteDe() is the exception to the throwing: it answers 0 when the figure cannot
 * be had.
 */
#include "bench/sistema.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Reads errno, so nothing that may change it can come between the failed call and this one.
[[noreturn]] void Fallar(const std::string& que) {
  throw std::runtime_error(que + ": " + std::strerror(errno));
}

void Escribir(const char* ruta, const char* texto) {
  std::ofstream archivo(ruta);
  archivo << texto;
  // The text may sit in the stream's buffer until flushed; without this, a write the kernel
  // refuses would go unnoticed by the check below.
  archivo.flush();
  if (!archivo) throw std::runtime_error(std::string("cannot write ") + ruta);
}

// The value of a "Name:   123 kB" line of a /proc file, in bytes.
std::int64_t CampoKb(const char* ruta, const std::string& campo) {
  std::ifstream archivo(ruta);
  std::string linea;
  while (std::getline(archivo, linea)) {
    // The colon is part of the comparison, so a field whose name merely begins with `campo` does
    // not match: "Dirty" compares the six characters "Dirty:".
    if (linea.compare(0, campo.size() + 1, campo + ":") != 0) continue;
    std::istringstream valor(linea.substr(campo.size() + 1));
    std::int64_t kb = 0;
    valor >> kb;
    return kb * 1024;
  }
  throw std::runtime_error(std::string("no ") + campo + " in " + ruta);
}

}  // namespace

double Ahora() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SincronizarVolumen(const std::string& montaje) {
  const int fd = open(montaje.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fallar("open " + montaje);
  const int r = syncfs(fd);
  // close() may overwrite errno, so the value from syncfs() is put back for the message.
  const int error = errno;
  close(fd);
  errno = error;
  if (r != 0) Fallar("syncfs " + montaje);
}

void VaciarVolumen(const std::string& montaje) {
  for (const auto& entrada : std::filesystem::directory_iterator(montaje)) {
    // Looks at the top level only; remove_all() takes each folder with its contents.
    if (entrada.path().filename() != "lost+found") std::filesystem::remove_all(entrada.path());
  }
}

void VaciarCache() {
  // Dropping the caches frees clean pages only, so dirty ones have to be written back first.
  sync();
  Escribir("/proc/sys/vm/drop_caches", "3");
}

std::int64_t Meminfo(const char* campo) { return CampoKb("/proc/meminfo", campo); }

std::int64_t Residente() { return CampoKb("/proc/self/status", "VmRSS"); }

std::int64_t PicoResidente() { return CampoKb("/proc/self/status", "VmHWM"); }

void ReiniciarPicoResidente() { Escribir("/proc/self/clear_refs", "5"); }

double SegundosCpuHilo() {
  // Covers the calling thread alone, so a difference of two readings means something only when
  // both come from the same thread.
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) Fallar("clock_gettime");
  return t.tv_sec + t.tv_nsec / 1e9;
}

double SegundosCpu(int quien) {
  rusage uso{};
  if (getrusage(quien, &uso) != 0) Fallar("getrusage");
  auto segundos = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return segundos(uso.ru_utime) + segundos(uso.ru_stime);
}

std::int64_t PicoResidenteDe(pid_t pid) {
  // A process that has ended (or is a zombie) has no figure left.
  try {
    return CampoKb(("/proc/" + std::to_string(pid) + "/status").c_str(), "VmHWM");
  } catch (const std::runtime_error&) {
    return 0;
  }
}
