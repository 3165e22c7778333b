#pragma once
#include <QString>

// Folder of the running executable, or $SONDEL_APP_DIR when set; always ends
// with "/". Installed layouts keep sondel.ini, redist/, templates/ and help/ there.
QString GetApplicationPath();
