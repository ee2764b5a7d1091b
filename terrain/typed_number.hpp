#pragma once
// The refusal of a number typed into a terrain form that reads two ways ("1,700": 1700 with a
// thousands separator or 1.7 with a decimal comma), naming the field and both readings.
#include <string>

namespace terrain {

// "" when `text` is a number as typed or no number at all; otherwise "<field> "<text>" puede ser
// 1700 con separador de miles o 1.700 con coma decimal: escriba ...".
std::string ambiguousTyped(const std::string& field, const std::string& text);

}  // namespace terrain
