#include "platform/ui/scripted.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>
#include <stdexcept>

#include "platform/ui/command.hpp"

namespace ui {

namespace {

bool isBox(Kind k) {
  return k == Kind::Message || k == Kind::Validation || k == Kind::Overwrite || k == Kind::Question ||
         k == Kind::Error;
}

bool isPicker(Kind k) {
  return k == Kind::Folder || k == Kind::OpenFile || k == Kind::SaveFile || k == Kind::PickFile;
}

bool fits(Answer a, Buttons b) {
  switch (b) {
    case Buttons::Ok: return a == Answer::Ok;
    case Buttons::YesNo: return a == Answer::Yes || a == Answer::No;
    case Buttons::YesNoCancel: return a == Answer::Yes || a == Answer::No || a == Answer::Cancel;
    case Buttons::OkCancel: return a == Answer::Ok || a == Answer::Cancel;
  }
  return false;
}

std::string describe(const Shown& s) {
  std::string d = kindName(s.kind);
  d += " \"" + s.text + "\"";
  if (!s.caption.empty()) d += " (" + s.caption + ")";
  return d;
}

}  // namespace

ScriptedInteraction::ScriptedInteraction()
    : ScriptedInteraction([](const std::string& what) { throw ScriptError(what); }) {}

ScriptedInteraction::ScriptedInteraction(ProblemHandler onProblem) : onProblem_(std::move(onProblem)) {}

ScriptedInteraction::~ScriptedInteraction() = default;

ScriptedInteraction& ScriptedInteraction::expect(Kind kind, const std::string& textContains) {
  if (kind != Kind::Message && kind != Kind::Validation && kind != Kind::Error && kind != Kind::Help)
    throw std::invalid_argument(std::string("expect() is for boxes with OK only and help, not ") + kindName(kind));
  script_[kind].push_back({Answer::Ok, {}, textContains, false});
  return *this;
}

ScriptedInteraction& ScriptedInteraction::answer(Kind kind, Answer answer, const std::string& textContains) {
  if (!isBox(kind) && kind != Kind::Help && kind != Kind::FolderWait)
    throw std::invalid_argument(std::string("answer() is for boxes, not ") + kindName(kind));
  script_[kind].push_back({answer, {}, textContains, false});
  return *this;
}

ScriptedInteraction& ScriptedInteraction::choose(Kind kind, const std::string& path, const std::string& textContains) {
  if (!isPicker(kind)) throw std::invalid_argument(std::string("choose() is for pickers, not ") + kindName(kind));
  script_[kind].push_back({path.empty() ? Answer::Cancel : Answer::Ok, path, textContains, true});
  return *this;
}

std::vector<Shown> ScriptedInteraction::shown(Kind kind) const {
  std::vector<Shown> out;
  for (const Shown& s : shown_)
    if (s.kind == kind) out.push_back(s);
  return out;
}

std::vector<std::string> ScriptedInteraction::leftOver() const {
  std::vector<std::string> out;
  for (const auto& [kind, queue] : script_)
    for (const Step& step : queue) {
      std::string d = std::string("unused ") + kindName(kind) + " answer ";
      d += step.isPath ? "\"" + step.path + "\"" : answerName(step.answer);
      if (!step.textContains.empty()) d += " for \"" + step.textContains + "\"";
      out.push_back(d);
    }
  return out;
}

std::string ScriptedInteraction::verify() const {
  std::string out;
  for (const std::string& p : problems_) out += p + "\n";
  for (const std::string& l : leftOver()) out += l + "\n";
  return out;
}

void ScriptedInteraction::problem(const std::string& what) {
  problems_.push_back(what);
  if (onProblem_) onProblem_(what);
}

bool ScriptedInteraction::take(Shown& s, Step& step) {
  auto& queue = script_[s.kind];
  if (queue.empty()) {
    problem("unexpected " + describe(s));
    return false;
  }
  step = queue.front();
  queue.pop_front();
  if (!step.textContains.empty() && s.caption.find(step.textContains) == std::string::npos &&
      s.text.find(step.textContains) == std::string::npos) {
    problem("expected a " + std::string(kindName(s.kind)) + " with \"" + step.textContains + "\", got " + describe(s));
    return false;
  }
  return true;
}

Answer ScriptedInteraction::show(const Box& box) {
  Shown s{box.kind, box.caption, box.text, {}, box.buttons, closedAnswer(box.buttons), {}};
  shown_.push_back(s);
  Step step;
  if (!take(s, step)) return s.answer;
  if (!fits(step.answer, box.buttons)) {
    problem(std::string("scripted answer ") + answerName(step.answer) + " is not a button of " + describe(s));
    return s.answer;
  }
  shown_.back().answer = step.answer;
  return step.answer;
}

std::string ScriptedInteraction::picked(Shown s) {
  s.answer = Answer::Cancel;
  shown_.push_back(s);
  Step step;
  if (!take(s, step)) return {};
  shown_.back().answer = step.answer;
  shown_.back().chosen = step.path;
  return step.path;
}

std::string ScriptedInteraction::browseFolder(const std::string& title, const std::string& start) {
  return picked({Kind::Folder, title, start, {}, Buttons::OkCancel, Answer::Cancel, {}});
}

std::string ScriptedInteraction::openFile(const FileDialog& d) {
  return picked({Kind::OpenFile, d.caption, d.filter, d.folder + "|" + d.fileName, Buttons::OkCancel, Answer::Cancel, {}});
}

std::string ScriptedInteraction::saveFile(const FileDialog& d) {
  return picked({Kind::SaveFile, d.caption, d.filter, d.folder + "|" + d.fileName, Buttons::OkCancel, Answer::Cancel, {}});
}

std::string ScriptedInteraction::pickFile(const PickRequest& r) {
  return picked({Kind::PickFile, std::to_string(r.kind), r.mask, r.startFolder, Buttons::OkCancel, Answer::Cancel, {}});
}

bool ScriptedInteraction::openDocument(const std::string& path) {
  Shown s{Kind::Help, {}, path, {}, Buttons::OkCancel, Answer::Cancel, {}};
  shown_.push_back(s);
  Step step;
  if (!take(s, step)) return false;
  shown_.back().answer = step.answer;
  return step.answer == Answer::Ok;
}

}  // namespace ui

namespace ui {

void ScriptedInteraction::runWork(QWidget*, const std::function<void()>& work, const ProgressSink& display) {
  // As the programs run it: on a worker thread, with the boxes answered and the reports recorded
  // on this (the GUI) thread, so that a box answered late or a widget touched from the work shows
  // up in the tests as it would for a user.
  ProgressScope record([this, &display](const std::string& text, long long done, long long total) {
    onGuiThread([&] {
      progress_.push_back({text, done, total});
      if (display) display(text, done, total);
      if (watcher_) watcher_(progress_.back());
    });
  });
  struct Running {
    bool& flag;
    bool before;
    explicit Running(bool& f) : flag(f), before(f) { flag = true; }
    ~Running() { flag = before; }
  } running(running_);
  if (!QCoreApplication::instance() || !isGuiThread()) {
    work();
    return;
  }
  std::exception_ptr failure;
  std::unique_ptr<QThread> thread(QThread::create([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  QEventLoop loop;
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
  thread->start();
  loop.exec();
  thread->wait();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ui

namespace ui {

bool ScriptedInteraction::waitForFolder(const std::string& text,
                                        const std::function<bool(const std::atomic<bool>& giveUp)>& wait) {
  bool giveUp = false;
  onGuiThread([&] {
    Shown s{Kind::FolderWait, {}, text, {}, Buttons::OkCancel, Answer::Ok, {}};
    shown_.push_back(s);
    if (script_[Kind::FolderWait].empty()) return;
    Step step;
    if (!take(s, step)) return;
    shown_.back().answer = step.answer;
    giveUp = step.answer == Answer::Cancel;
  });
  if (!giveUp) return Interaction::waitForFolder(text, wait);
  progress(text);
  const std::atomic<bool> given{true};
  return wait(given);
}

}  // namespace ui
