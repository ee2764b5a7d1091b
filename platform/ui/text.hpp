#pragma once
// Text between the forms' Qt strings and the suite's UTF-8 std::string, untouched (no trimming:
// a caller that wants it trims the QString first).
#include <QString>
#include <string>

namespace ui {

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& t) { return t.toStdString(); }

}  // namespace ui
