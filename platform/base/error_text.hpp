#pragma once
// What a system error (an errno value) means, in Spanish, for the messages the user reads: the
// system's own text is English, and a Spanish message must not end in it.
#include <string>

namespace base {

// The meaning of `error` in Spanish ("no queda espacio en el disco"); one the suite never expects
// is named by its symbol and number ("error del sistema EBADMSG (número 74)").
std::string errorText(int error);

}  // namespace base
