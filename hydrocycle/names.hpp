#pragma once
// The name checks of the forms and commands, kept in gisattr so that every program reaches the
// same ones.
#include "gisattr/names.hpp"

namespace hydrocycle {

using gisattr::fileNameProblem;
using gisattr::requireFileName;
using gisattr::withoutMdbExtension;

}  // namespace hydrocycle
