#pragma once
// The application object of every program of the suite: a QApplication that takes any exception
// escaping an event handler or a slot (one connected without ui::guard, a queued call, a timer)
// and shows it in the program's error box, as the guard does, instead of letting it end the
// program. The guard stays the way to go: it also leaves the form usable where it failed.
#include <QApplication>

namespace ui {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ui
