// Qt's own texts, such as the standard buttons of a message box, in the program's language.
#pragma once

class QCoreApplication;

// Installs Qt's Spanish translation on `app` for as long as it lives. False when Qt's
// translations are not installed: Qt's texts then stay in English and nothing else changes.
bool CargarTraduccionQt(QCoreApplication& app);
