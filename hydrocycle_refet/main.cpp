// hydrocycle2: the second build of the hydrological-cycle program, started on its hub.
#include "platform/ui/application.hpp"

#include "hydrocycle_refet/WtrCcl.hpp"
#include "platform/ui/ui.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  refet::TfrmWtrCcl::keepRunningUntilClosed();
  auto* hub = new refet::TfrmWtrCcl();
  hub->setAttribute(Qt::WA_DeleteOnClose);
  hub->show();
  return app.exec();
}
