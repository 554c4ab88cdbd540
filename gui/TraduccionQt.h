// Qt's own texts, such as the standard buttons of a message box, in the program's language.
#pragma once

class QCoreApplication;

// Installs Qt's translation for the program's language (app/Idioma.h) on `app` for as long as
// it lives: Spanish, or none for English. False when the Spanish one is not installed: Qt's
// texts then stay in English and nothing else changes.
bool CargarTraduccionQt(QCoreApplication& app);
