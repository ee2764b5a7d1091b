// One QApplication for the whole test program: boxes and cursors need it.
#include "platform/ui/testing/qt_app.hpp"

namespace {

const auto* const registered = ::testing::AddGlobalTestEnvironment(new testsupport::QtApp("tabletools_tests"));

}  // namespace
