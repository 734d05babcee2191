#pragma once

class QCoreApplication;
class SystemLog;

// Qt's own texts (file chooser, standard buttons, context menus) in Traditional Chinese, to
// match ours.
class QtTranslations {
 public:
  // False when the installed Qt has no such translation; the texts then stay in English.
  static bool install(const SystemLog &log, QCoreApplication *app);
};
