#include "gui/AvisoEscritorio.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "app/TPrograma.h"

void AvisarEscritorio(const QString& titulo, const QString& texto) {
  QDBusMessage llamada = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // Application, notification it replaces (none), icon, summary, body, actions, hints, and how
  // long it shows (-1: as the desktop decides).
  llamada << QString::fromStdU16String(NombrePrograma()) << 0u << QString() << titulo << texto
          << QStringList() << QVariantMap() << -1;
  llamada.setAutoStartService(false);
  QDBusConnection::sessionBus().send(llamada);
}
