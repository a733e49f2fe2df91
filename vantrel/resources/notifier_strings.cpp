// The notifier's texts (1000..1099).
#include "vantrel/resources/vantrel_resources.h"

namespace vantrel {

// Pairs each string number with its UTF-8 text; LoadText hands the texts out in code page 1251.
// The two filter texts must end with '|', because PickFile in options_dialog.cpp takes the last
// character as the separator that becomes NUL.
std::vector<platform::StringResource> NotifierStrings() {
  // Several entries are printf-style formats whose arguments callers must supply in order.
  // kStrMailFailed takes two %s, the command and then the file. kStrDocFlowHow and kStrDosMailHow
  // take one %s each and begin with a line break. kStrTrayWaiting and kStrNotifyMore take one %d
  // each.
  return {
      {kStrCaption, "Vantrel"},
      {kStrPolling, "Проверка почты - пожалуйста подождите"},
      {kStrUnknownUser, "Имя неизвестно"},
      {kStrNewDocuments, "Вы получили новые документы."},
      {kStrAttention, "Внимание!"},
      {kStrError, "Ошибка!"},
      {kStrDosMailFailed, "Невозможно запустить QZ:Почту для DOS!"},
      {kStrDocFlowFailed, "Невозможно запустить QZ:Документооборот!"},
      {kStrAboutCaption, "О программе Vantrel версии 1.0"},
      {kStrAboutText,
       "Vantrel следит за почтовым ящиком пользователя в почтовом отделении и сообщает о приходе "
       "новых конвертов QZ:Почты и QZ:Документооборота."},
      {kStrMenuSendLetter, "Создать и отправить письмо"},
      {kStrMenuPollNow, "Обновить список конвертов"},
      {kStrMenuDocFlow, "Запустить QZ:Документооборот"},
      {kStrMenuMail, "Запустить QZ:Почту"},
      {kStrMenuAbout, "О программе..."},
      {kStrUserNamePrefix, "Имя пользователя:  "},
      {kStrBadInterval, "Интервал опроса должен лежать в диапазоне 1...999"},
      {kStrBadIntervalCaption, "Неверное значение интервала опроса!"},
      {kStrSoundFilter, "Звуковые файлы(*.WAV)|*.wav|"},
      {kStrSoundTitle, "Выберите звуковой файл"},
      {kStrProgramFilter, "Программы(*.exe;*.com;*.pif;*.bat)|*.exe;*.com;*.pif;*.bat|"},
      {kStrProgramTitle, "Выберите исполняемый файл"},
      {kStrTrayWaiting, "Vantrel: конвертов в ящике: %d"},
      {kStrNotifyTitle, "Новые конверты"},
      {kStrTrayOpen, "Показать окно"},
      {kStrTrayQuit, "Выход"},
      {kStrNotifyMore, "и ещё конвертов: %d"},
      {kStrMailFailed,
       "Невозможно запустить QZ:Почту!\nКоманда: %s\nКаталог программы qzwmail.exe задаёт ключ "
       "ExeMailDir раздела [QZWMail] в файле %s."},
      {kStrMailUnconfigured,
       "Невозможно запустить QZ:Почту!\nРабочее место не настроено: в WIN.INI нет ключа MailINI "
       "раздела [QZWMail] (его записывает \"ulmex-po workstation\")."},
      {kStrDocFlowUnset,
       "Невозможно запустить QZ:Документооборот!\nКаталог программы не задан: укажите его ключом "
       "QZDFLOWDIR раздела [QZWMail] в файле WIN.INI (с \\ в конце)."},
      {kStrDocFlowHow, "\nКоманда: %s\nКаталог программы задаёт ключ QZDFLOWDIR раздела [QZWMail] в файле WIN.INI."},
      {kStrDosMailHow,
       "\nКоманда: %s\nПрограмму задают в настройках: \"Запуск QZ:Почты для DOS\", кнопка \"...\"."},
  };
}

}  // namespace vantrel
