// cequeauparams: the CEQUEAU model's parameters, saved, loaded, imported and turned into rasters.
#include "platform/ui/application.hpp"

#include "cequeau/cequeauparams/CquPah.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  auto* form = new cequeauparams::TfrmCqo;
  form->show();
  return app.exec();
}
