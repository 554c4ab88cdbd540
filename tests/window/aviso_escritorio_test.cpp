// Desktop notifications reach the notification service of the session bus: a private bus
// (dbus-daemon) with a service of the test's own in the name the desktop's would have. And the
// end of a batch round is told once, when the last stick at work ends.
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>
#include <memory>

#include "gui/AvisoEscritorio.h"

// What a desktop's notification service is asked, recorded.
class TServicioAvisos : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct TAviso {
    QString programa, titulo, texto;
    int plazo = 0;
  };
  QList<TAviso> avisos;

 public slots:
  uint Notify(const QString& programa, uint, const QString&, const QString& titulo,
              const QString& texto, const QStringList&, const QVariantMap&, int plazo) {
    avisos.append({programa, titulo, texto, plazo});
    return static_cast<uint>(avisos.size());
  }
};

class AvisoEscritorioTest : public QObject {
  Q_OBJECT

 private:
  QProcess bus_;

 private slots:
  void initTestCase() {
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (programa.isEmpty()) QSKIP("needs dbus-daemon (tools/setup.sh installs it)");
    bus_.start(programa, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
    QVERIFY(bus_.waitForReadyRead(10000));
    const QByteArray direccion = bus_.readLine().trimmed();
    QVERIFY(!direccion.isEmpty());
    // Before the first use of the session bus, which reads it once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", direccion);
  }

  void cleanupTestCase() {
    bus_.kill();
    bus_.waitForFinished();
  }

  void llegaAlServicioDelEscritorio() {
    QDBusConnection conexion = QDBusConnection::connectToBus(
        QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("servicio"));
    QVERIFY(conexion.isConnected());
    TServicioAvisos servicio;
    QVERIFY(conexion.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &servicio,
                                    QDBusConnection::ExportAllSlots));
    QVERIFY(conexion.registerService(QStringLiteral("org.freedesktop.Notifications")));

    AvisarEscritorio(QStringLiteral("Todas las memorias han terminado"),
                     QStringLiteral("Lote de hoy: 3 verificadas."));
    QTRY_COMPARE(servicio.avisos.size(), 1);
    QCOMPARE(servicio.avisos[0].programa, QStringLiteral("Orsanta"));
    QCOMPARE(servicio.avisos[0].titulo, QStringLiteral("Todas las memorias han terminado"));
    QCOMPARE(servicio.avisos[0].texto, QStringLiteral("Lote de hoy: 3 verificadas."));
    QCOMPARE(servicio.avisos[0].plazo, -1);

    conexion.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("servicio"));
  }

  // Without the service on the bus the call goes nowhere and holds nothing up.
  void sinServicioNoPasaNada() {
    AvisarEscritorio(QStringLiteral("x"), QStringLiteral("y"));
    QTest::qWait(100);
  }

  void unaRondaSeCuentaUnaVez_data() {
    QTest::addColumn<QList<int>>("en_curso");
    QTest::addColumn<bool>("activo");
    QTest::addColumn<int>("avisos");
    QTest::newRow("una ronda") << QList<int>{0, 2, 2, 1, 0, 0, 0} << true << 1;
    QTest::newRow("dos rondas") << QList<int>{1, 0, 3, 1, 0} << true << 2;
    QTest::newRow("nada que hacer") << QList<int>{0, 0, 0} << true << 0;
    QTest::newRow("modo apagado") << QList<int>{2, 0} << false << 0;
  }

  void unaRondaSeCuentaUnaVez() {
    QFETCH(QList<int>, en_curso);
    QFETCH(bool, activo);
    QFETCH(int, avisos);
    TFinRonda fin;
    int acabadas = 0;
    for (int n : en_curso) acabadas += fin.Acabada(activo, n) ? 1 : 0;
    QCOMPARE(acabadas, avisos);
  }
};

QTEST_MAIN(AvisoEscritorioTest)
#include "aviso_escritorio_test.moc"
