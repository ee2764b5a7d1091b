// One QApplication for the whole test program: forms, boxes and map windows need it.
#include "platform/ui/testing/qt_app.hpp"

namespace {

const auto* const registered = ::testing::AddGlobalTestEnvironment(new testsupport::QtApp("hydrocycle_refet_tests"));

}  // namespace
