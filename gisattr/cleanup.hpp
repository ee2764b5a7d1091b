#pragma once
// The cleanup after a command of the suite's programs: every temporary file they leave in a folder.
#include <string>

namespace gisattr {

// Removes the plain files of `folder` that match "~&&*.*", "~$~*.*", "idrtmp*.*", "*.id$" or
// "~$~DtsTmp.mdb" (without case); a file that cannot be deleted is passed over. A user's
// Schema.ini stays. As DeleteTmp, nothing is removed when the folder cannot be held or the user
// gives up waiting for it.
void DeleteTmpFiles(const std::string& folder);

}  // namespace gisattr
