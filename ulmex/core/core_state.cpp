/*
 * Puts the settings, the post-office configuration, the presence and the unique-name counter back
 * as a fresh load has them.
 */
#include "ulmex/core/core_state.h"

#include "ulmex/core/mail_config.h"
#include "ulmex/core/mail_settings.h"
#include "ulmex/core/presence.h"
#include "ulmex/core/unique_name.h"

void ResetCoreState() {
  ulmex::ResetMailSettings();
  ulmex::ResetMailConfig();
  ulmex::ResetPresence();
  ulmex::ResetUniqueNameCounter();
}
