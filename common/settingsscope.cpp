/*
 * Installs a fresh gSondelSettings for a scope, then restores the previous pointer.
 */
#include "common/sondelsettings.h"

TSondelSettingsScope::TSondelSettingsScope() : fPrevious(gSondelSettings) { gSondelSettings = new TRfConfiguration; }

TSondelSettingsScope::~TSondelSettingsScope() {
  delete gSondelSettings;
  gSondelSettings = fPrevious;
}
