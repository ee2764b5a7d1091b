#pragma once
// "Ambos lados del río" run as a user runs it: through the delimitation form, its pickers answered
// with the elevation model "mna", the outlets "salidas" and the stream "rio" of the working
// folder, the result named `result`. Shared by the tests and the other program they run beside
// themselves (wsh_peer.cpp); free of GoogleTest.
#include <QRadioButton>

#include <string>

#include "hydrocycle/HdrCcl_WshDlm.hpp"
#include "platform/ui/scripted.hpp"

namespace hctest {

// The form filled in, up to its "Aceptar".
inline void fillBothSidesForm(ui::ScriptedInteraction& ui, hydrocycle::TfrmWshDlm& form, const std::string& w,
                              const std::string& result) {
  form.rdbWshALR->click();
  ui.choosePickFile(w + "mna.rst");
  form.btnAltClick();
  ui.choosePickFile(w + "salidas.vct");
  form.btnWshDlmClick();
  ui.choosePickFile(w + "rio.vct");
  form.btnRvrClick();
  ui.chooseSaveFile(w + result + ".rst");
  form.btnWshRslClick();
}

inline void runBothSidesForm(ui::ScriptedInteraction& ui, const std::string& w, const std::string& result) {
  hydrocycle::TfrmWshDlm form;
  form.show();
  fillBothSidesForm(ui, form, w, result);
  form.btnOkClick();
}

}  // namespace hctest
