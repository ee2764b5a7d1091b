// hydrocycle: the hydrological-cycle program.
#include "platform/ui/application.hpp"

#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  app.setApplicationName("hydrocycle");
  hydrocycle::TfrmCclHdr::keepRunningUntilClosed();
  hydrocycle::TfrmCclHdr main;
  // The utility routines' holder lives for the whole run and is never shown.
  hydrocycle::TfrmUtl utility;
  (void)utility;
  main.show();
  return app.exec();
}
