// The notifier's texts (1000..1099).
#include "vantrel/resources/vantrel_resources.h"

namespace vantrel {

std::vector<platform::StringResource> NotifierStrings() {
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
  };
}

}  // namespace vantrel
