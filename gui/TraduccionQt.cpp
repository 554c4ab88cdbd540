#include "gui/TraduccionQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

bool CargarTraduccionQt(QCoreApplication& app) {
  // Spanish whatever the desktop's language: every text of the program is Spanish, and a box
  // that asks in Spanish must not answer with "Yes" and "No".
  auto traductor = std::make_unique<QTranslator>();
  if (!traductor->load(QStringLiteral("qtbase_es"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  traductor->setParent(&app);
  return QCoreApplication::installTranslator(traductor.release());
}
