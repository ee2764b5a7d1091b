// resultgraph: the headers of the CEQUEAU graphics files.
#include "platform/ui/application.hpp"

#include "cequeau/resultgraph/ExtClm.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  auto* form = new resultgraph::TfrmCqo;
  form->show();
  return app.exec();
}
