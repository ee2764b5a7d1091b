// One QApplication for the whole test program: boxes and cursors need it.
#include "platform/ui/testing/qt_app.hpp"

namespace {

const auto* const registered = ::testing::AddGlobalTestEnvironment(new testsupport::QtApp("platform_ui_tests"));

}  // namespace
