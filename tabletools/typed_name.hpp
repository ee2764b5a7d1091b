#pragma once
// The file a form's edit names, whether the user picked it or typed its name: what every form whose
// edit can be typed into hands its run.
#include <string>
#include <vector>

namespace tabletools {

// The file an edit shows. While the edit still shows what the picker put there (the bare name of
// `picked`, or its name with extension) it is `picked`; otherwise the shown name is resolved as the
// picker's answer is (PthFNmExt: a bare name looked for in the GIS folders, a folder without its
// root taken in the working folder, never in the process's current directory), with the first of
// `exts` under which it is found (the name's own extension first when it is one of them; "" keeps
// the name's own). "" when the shown name is empty or nothing is found.
std::string typedFile(const std::string& shown, const std::string& picked, const std::vector<std::string>& exts);

}  // namespace tabletools
