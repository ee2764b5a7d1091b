// hydroimport: monthly-row hydrometric tables into daily values files and rasters.
#include "platform/ui/application.hpp"

#include "cequeau/hydroimport/ExtHdr.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  auto* form = new hydroimport::TfrmCqo;
  form->show();
  return app.exec();
}
