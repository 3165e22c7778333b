#pragma once
#include <QString>

// The program folder: where sondel.ini, redist/, templates/ and help/ are
// looked up. Always ends with "/".
// - $SONDEL_APP_DIR when set;
// - in an installed layout (the executable in PREFIX/bin beside a
//   PREFIX/share/sondel folder), PREFIX/share/sondel/;
// - otherwise the folder of the running executable (the build folder).
QString GetApplicationPath();

// Where the component libraries of the suite are: PREFIX/lib/sondel/ in an
// installed layout, otherwise the executable's folder. Ends with "/".
QString GetLibraryPath();

// Where a sondel.ini that the programs may write lives: PREFIX/../etc/sondel/
// for PREFIX /usr (that is /etc/sondel/), PREFIX/etc/sondel/ for other
// prefixes, and the program folder everywhere else. Ends with "/".
QString GetConfigPath();

// The folder of the running executable, with links resolved; ends with "/".
QString GetExecutablePath();

// The installation prefix (e.g. "/usr") when the executable runs from an
// installed layout; empty in the build folder or with $SONDEL_APP_DIR set.
QString GetInstallPrefix();

// The prefix of an installed layout for an executable in executableFolder
// (PREFIX/bin with PREFIX/share/sondel beside it), or empty.
QString InstallPrefixFor(const QString& executableFolder);
