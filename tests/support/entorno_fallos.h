// An environment that forwards to the real one and injects faults into the files whose path
// holds a chosen text: a transfer that fails, one that moves fewer bytes than asked, a close
// that reports an error after closing, a create or a folder listing that is refused, a step of finishing a copy
// that fails, a stick that reads back other bytes than it was given. A device that does not answer
// is made with FallosTransferencia, inside the port's transfer thread, where an abandoned
// transfer keeps its buffer alive.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace testing_support {

class EntornoFallos final : public platform::EnvWrapper {
 public:
  EntornoFallos() : platform::EnvWrapper(platform::DefaultEnv()) {}

  // The nth transfer (1 for the next) of that direction on a file whose path holds `texto`
  // completes with `error` and moves nothing; once, or on every opening of the file anew.
  void FallarTransferencia(const std::string& texto, int n, bool escritura,
                           platform::ErrorCode error, bool cada_apertura = false) {
    std::lock_guard<std::mutex> lock(mutex_);
    transferencia_ = {texto, n, escritura, error, 0, cada_apertura};
  }
  // The nth transfer of that direction on such a file moves at most `bytes`.
  void AcortarTransferencia(const std::string& texto, int n, bool escritura,
                            std::uint32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    transferencia_ = {texto, n, escritura, 0, bytes};
  }
  // Closing such a file closes it and then reports `error`.
  void FallarCierre(const std::string& texto, platform::ErrorCode error) {
    std::lock_guard<std::mutex> lock(mutex_);
    cierre_ = {texto, error};
  }
  // Opening or creating such a file is refused with `error`.
  void FallarCreacion(const std::string& texto, platform::ErrorCode error) {
    std::lock_guard<std::mutex> lock(mutex_);
    creacion_ = {texto, error};
  }
  // Listing a folder whose path holds `texto` is refused with `error`.
  void FallarListado(const std::string& texto, platform::ErrorCode error) {
    std::lock_guard<std::mutex> lock(mutex_);
    listado_ = {texto, error};
  }
  // The steps of finishing a copy on a drive, each of which can be made to fail.
  enum class Paso { Carpetas, Longitud, Tiempos, Atributos, Renombrar, Sincronizar };
  // That step fails with `error` on a file (or, for Carpetas and Sincronizar, a folder or a
  // drive) whose path holds `texto`, every time until changed.
  void FallarPaso(Paso paso, const std::string& texto, platform::ErrorCode error) {
    std::lock_guard<std::mutex> lock(mutex_);
    pasos_[paso] = {texto, error};
  }
  // What a stick gives back for bytes it was written: one bit flipped at an offset, or zeros
  // from an offset on (a stick that holds less than it says).
  enum class Alteracion { BitCambiado, Ceros };
  // The next `veces` opens for reading of a file below a drive's root whose path holds `texto`
  // read back altered so.
  void AlterarLecturas(const std::string& texto, Alteracion alteracion, std::int64_t desde,
                       int veces) {
    std::lock_guard<std::mutex> lock(mutex_);
    lecturas_ = {texto, alteracion, desde, veces};
  }
  int inyectados() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inyectados_;
  }
  // The most writes handed over in one batch so far.
  std::size_t MayorLoteEscrito() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mayor_lote_escrito_;
  }
  // The most reads handed over in one batch so far of files whose path holds `texto`.
  std::size_t MayorLoteLeido(const std::string& texto) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t mayor = 0;
    for (const auto& [ruta, partes] : lotes_leidos_) {
      if (Toca(texto, ruta)) mayor = std::max(mayor, partes);
    }
    return mayor;
  }

  platform::Handle CreateFile(const std::u16string& path, std::uint32_t access,
                              std::uint32_t share, std::uint32_t disposition,
                              std::uint32_t flags) override {
    std::string linux_path;
    platform::ToLinuxPath(path, &linux_path, nullptr);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (Toca(creacion_.texto, linux_path)) {
        ++inyectados_;
        platform::SetLastError(creacion_.error);
        return platform::kInvalidHandle;
      }
    }
    const platform::Handle handle = target().CreateFile(path, access, share, disposition, flags);
    if (handle != platform::kInvalidHandle) {
      std::lock_guard<std::mutex> lock(mutex_);
      abiertos_[handle] = {linux_path, nullptr, 0, 0};
    }
    return handle;
  }

  platform::Handle FindFirstFile(const std::u16string& pattern, platform::FindData* data) override {
    std::string linux_path;
    platform::ToLinuxPath(pattern, &linux_path, nullptr);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (Toca(listado_.texto, linux_path)) {
        ++inyectados_;
        platform::SetLastError(listado_.error);
        return platform::kInvalidHandle;
      }
    }
    return target().FindFirstFile(pattern, data);
  }

  platform::Handle OpenVolumeRoot(const std::string& mount_point) override {
    const platform::Handle root = target().OpenVolumeRoot(mount_point);
    if (root != platform::kInvalidHandle) {
      std::lock_guard<std::mutex> lock(mutex_);
      abiertos_[root] = {mount_point, nullptr, 0, 0};
    }
    return root;
  }

  platform::Handle CreateFileAt(platform::Handle root, const std::u16string& path,
                                std::uint32_t access, std::uint32_t disposition,
                                std::uint32_t flags) override {
    const std::string linux_path = RutaBajo(root, path);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (Toca(creacion_.texto, linux_path)) {
        ++inyectados_;
        platform::SetLastError(creacion_.error);
        return platform::kInvalidHandle;
      }
    }
    const platform::Handle handle = target().CreateFileAt(root, path, access, disposition, flags);
    if (handle != platform::kInvalidHandle) {
      std::lock_guard<std::mutex> lock(mutex_);
      abiertos_[handle] = {linux_path, nullptr, 0, 0};
      if ((access & platform::GENERIC_READ) && lecturas_.veces > 0 &&
          Toca(lecturas_.texto, linux_path)) {
        --lecturas_.veces;
        abiertos_[handle].alterada = true;
      }
    }
    return handle;
  }

  bool CreateFoldersAt(platform::Handle root, const std::u16string& path) override {
    return !FallaPaso(Paso::Carpetas, RutaBajo(root, path)) &&
           target().CreateFoldersAt(root, path);
  }
  bool SetEndOfFile(platform::Handle file) override {
    return !FallaPaso(Paso::Longitud, Ruta(file)) && target().SetEndOfFile(file);
  }
  bool SetFileTime(platform::Handle file, platform::FileTime creation,
                   platform::FileTime last_access, platform::FileTime last_write) override {
    return !FallaPaso(Paso::Tiempos, Ruta(file)) &&
           target().SetFileTime(file, creation, last_access, last_write);
  }
  bool SetFileAttributesByHandle(platform::Handle file, std::uint32_t attributes) override {
    return !FallaPaso(Paso::Atributos, Ruta(file)) &&
           target().SetFileAttributesByHandle(file, attributes);
  }
  bool MoveFileAt(platform::Handle root, const std::u16string& from,
                  const std::u16string& to) override {
    return !FallaPaso(Paso::Renombrar, RutaBajo(root, to)) && target().MoveFileAt(root, from, to);
  }
  bool FlushVolume(platform::Handle root, platform::Overlapped* ov) override {
    return !FallaPaso(Paso::Sincronizar, Ruta(root)) && target().FlushVolume(root, ov);
  }

  bool BindToPort(platform::Handle file, const platform::PortPtr& port) override {
    if (!target().BindToPort(file, port)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = abiertos_.find(file);
    if (it != abiertos_.end()) it->second.puerto = port;
    return true;
  }

  bool ReadFile(platform::Handle file, void* buffer, std::uint32_t bytes,
                platform::Overlapped* ov) override {
    const Trato trato = Tratar(file, buffer, bytes, ov, false);
    if (!trato.hecho) return target().ReadFile(file, buffer, trato.limite, ov);
    Completar(trato, file, ov);
    return true;
  }
  bool WriteFile(platform::Handle file, const void* buffer, std::uint32_t bytes,
                 platform::Overlapped* ov) override {
    const Trato trato = Tratar(file, const_cast<void*>(buffer), bytes, ov, true);
    if (!trato.hecho) return target().WriteFile(file, buffer, trato.limite, ov);
    Completar(trato, file, ov);
    return true;
  }
  bool ReadFiles(const std::vector<platform::FilePart>& reads, platform::Overlapped* ov) override {
    return Lote(reads, ov, false);
  }
  bool WriteFiles(const std::vector<platform::FilePart>& writes,
                  platform::Overlapped* ov) override {
    return Lote(writes, ov, true);
  }

  bool CloseHandle(platform::Handle handle) override {
    std::string ruta;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto it = abiertos_.find(handle);
      if (it != abiertos_.end()) {
        ruta = it->second.ruta;
        abiertos_.erase(it);
      }
    }
    const bool cerrado = target().CloseHandle(handle);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!cerrado || !Toca(cierre_.texto, ruta)) return cerrado;
    ++inyectados_;
    platform::SetLastError(cierre_.error);
    return false;
  }

 private:
  struct Abierto {
    std::string ruta;
    platform::PortPtr puerto;
    int lecturas = 0;
    int escrituras = 0;
    bool alterada = false;
  };
  struct Lecturas {
    std::string texto;
    Alteracion alteracion = Alteracion::BitCambiado;
    std::int64_t desde = 0;
    int veces = 0;
  };
  struct Transferencia {
    std::string texto;
    int n = 0;
    bool escritura = false;
    platform::ErrorCode error = 0;   // 0: shortened instead
    std::uint32_t bytes = 0;
    bool cada_apertura = false;
  };
  struct Fallo {
    std::string texto;
    platform::ErrorCode error = 0;
  };

  static bool Toca(const std::string& texto, const std::string& ruta) {
    return !texto.empty() && ruta.find(texto) != std::string::npos;
  }

  std::string Ruta(platform::Handle handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = abiertos_.find(handle);
    return it == abiertos_.end() ? std::string() : it->second.ruta;
  }
  // The Linux path of a path below a drive's root, for matching only.
  std::string RutaBajo(platform::Handle root, const std::u16string& path) const {
    std::u16string barras = path;
    for (char16_t& u : barras) {
      if (u == u'\\') u = u'/';
    }
    std::string bytes;
    platform::EncodeName(barras, &bytes);
    return Ruta(root) + "/" + bytes;
  }
  bool FallaPaso(Paso paso, const std::string& ruta) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = pasos_.find(paso);
    if (it == pasos_.end() || !Toca(it->second.texto, ruta)) return false;
    ++inyectados_;
    platform::SetLastError(it->second.error);
    return true;
  }

  // The parts of a batch given a result here record it at once; the rest go on as one batch,
  // whose packet then counts only their bytes.
  bool Lote(const std::vector<platform::FilePart>& partes, platform::Overlapped* ov,
            bool escritura) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (escritura) {
        mayor_lote_escrito_ = std::max(mayor_lote_escrito_, partes.size());
      } else if (!partes.empty()) {
        const auto it = abiertos_.find(partes.front().file);
        lotes_leidos_.emplace_back(it == abiertos_.end() ? "" : it->second.ruta, partes.size());
      }
    }
    const auto seguir = [&](const std::vector<platform::FilePart>& reales) {
      return escritura ? target().WriteFiles(reales, ov) : target().ReadFiles(reales, ov);
    };
    if (partes.empty()) return seguir(partes);
    std::vector<platform::FilePart> reales;
    platform::PortPtr puerto;
    std::uint32_t movidos = 0;
    for (const platform::FilePart& parte : partes) {
      const Trato trato = Tratar(parte.file, parte.buffer, parte.bytes, parte.ov, escritura);
      if (!trato.hecho) {
        reales.push_back({parte.file, parte.buffer, trato.limite, parte.ov});
        continue;
      }
      parte.ov->Internal = trato.error;
      parte.ov->InternalHigh = trato.movidos;
      movidos += trato.movidos;
      puerto = trato.puerto;
    }
    if (!reales.empty()) return seguir(reales);
    puerto->Post(movidos, 0, ov);
    return true;
  }

  // What the faults make of one transfer: a result given here (an error, or the bytes of an
  // altered read) or the bytes passed on to the real transfer.
  struct Trato {
    bool hecho = false;
    platform::ErrorCode error = 0;
    std::uint32_t movidos = 0;  // given here: the bytes it moved
    std::uint32_t limite = 0;   // passed on: the bytes asked
    platform::PortPtr puerto;   // given here: where it completes
  };

  Trato Tratar(platform::Handle file, void* buffer, std::uint32_t bytes,
               const platform::Overlapped* ov, bool escritura) {
    Trato trato;
    trato.limite = bytes;
    if (!escritura && LeerAlterado(file, buffer, bytes, ov, &trato)) return trato;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = abiertos_.find(file);
    if (it == abiertos_.end() || escritura != transferencia_.escritura ||
        !Toca(transferencia_.texto, it->second.ruta))
      return trato;
    const int cuenta = escritura ? ++it->second.escrituras : ++it->second.lecturas;
    if (cuenta != transferencia_.n) return trato;
    ++inyectados_;
    if (transferencia_.error == 0) {
      trato.limite = std::min(bytes, transferencia_.bytes);
    } else if (it->second.puerto) {
      trato = {true, transferencia_.error, 0, 0, it->second.puerto};
    }
    if (!transferencia_.cada_apertura) transferencia_ = {};
    return trato;
  }

  static void Completar(const Trato& trato, platform::Handle file, platform::Overlapped* ov) {
    if (trato.error != 0) {
      trato.puerto->PostFailure(trato.movidos, file, ov, trato.error);
    } else {
      trato.puerto->Post(trato.movidos, file, ov);
    }
  }

  // Reads an altered file's bytes here and alters them; true with the result in *trato.
  bool LeerAlterado(platform::Handle file, void* buffer, std::uint32_t bytes,
                    const platform::Overlapped* ov, Trato* trato) {
    std::string ruta;
    Lecturas lecturas;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto it = abiertos_.find(file);
      if (it == abiertos_.end() || !it->second.alterada || !it->second.puerto) return false;
      ruta = it->second.ruta;
      trato->puerto = it->second.puerto;
      lecturas = lecturas_;
      ++inyectados_;
    }
    trato->hecho = true;
    const std::int64_t posicion =
        static_cast<std::int64_t>(ov->Offset) | (static_cast<std::int64_t>(ov->OffsetHigh) << 32);
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t leidos = fd < 0 ? -1 : ::pread(fd, buffer, bytes, posicion);
    if (fd >= 0) ::close(fd);
    if (leidos < 0) {
      trato->error = platform::ERROR_GEN_FAILURE;
      return true;
    }
    auto* datos = static_cast<unsigned char*>(buffer);
    for (std::int64_t i = 0; i < leidos; ++i) {
      const std::int64_t en_archivo = posicion + i;
      if (lecturas.alteracion == Alteracion::BitCambiado && en_archivo == lecturas.desde) {
        datos[i] ^= 0x10;
      } else if (lecturas.alteracion == Alteracion::Ceros && en_archivo >= lecturas.desde) {
        datos[i] = 0;
      }
    }
    trato->movidos = static_cast<std::uint32_t>(leidos);
    return true;
  }

  mutable std::mutex mutex_;
  std::map<platform::Handle, Abierto> abiertos_;  // guarded by mutex_
  Transferencia transferencia_;                    // guarded by mutex_
  Fallo cierre_;                                   // guarded by mutex_
  Fallo creacion_;                                 // guarded by mutex_
  Fallo listado_;                                  // guarded by mutex_
  Lecturas lecturas_;                              // guarded by mutex_
  std::map<Paso, Fallo> pasos_;                    // guarded by mutex_
  int inyectados_ = 0;                             // guarded by mutex_
  std::size_t mayor_lote_escrito_ = 0;             // guarded by mutex_
  // Each batch of reads: its first file's path and its size. Guarded by mutex_.
  std::vector<std::pair<std::string, std::size_t>> lotes_leidos_;
};

}  // namespace testing_support
