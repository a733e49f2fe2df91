// The messages of the configuration, from the library's string table: each is shown with
// the stop icon and one "Ok" button under the caption "Ошибка инициализации программы".
#pragma once

constexpr int kMsgConfigurationCaption = 5100;
constexpr int kMsgLocalMailDirMissing = 5102;
constexpr int kMsgIs99NotFound = 5103;
constexpr int kMsgIs99Damaged = 5104;
constexpr int kMsgMailIniMissing = 5106;
constexpr int kMsgNameMissing = 5110;
constexpr int kMsgHostMissing = 5111;
constexpr int kMsgPasswordMissing = 5112;
constexpr int kMsgUnknownUser = 5115;

// Shows one of them.
void ShowConfigurationMessage(int text_id);
