#pragma once
// An interaction for tests: it answers from a script instead of showing anything, records all it
// was asked, and complains when the code shows something the test did not script or leaves
// scripted answers unused.
//
//   ui::ScriptedInteraction ui;
//   ui::InteractionScope use(ui);
//   ui.answerOverwrite(ui::Answer::No).expectValidation("Llenar");
//   ... run the handler ...
//   EXPECT_EQ(ui.verify(), "");
//
// (platform/ui/testing.hpp wraps this for GoogleTest.)
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/ui.hpp"

namespace ui {

// One thing shown. For boxes: caption and text as shown. For the other kinds the fields hold:
//   Folder:   caption = title, text = start folder
//   OpenFile, SaveFile: caption = caption, text = filter, detail = folder + "|" + proposed name
//   PickFile: caption = the kind number, text = mask, detail = start folder
//   Help:     text = the document opened
struct Shown {
  Kind kind = Kind::Message;
  std::string caption;
  std::string text;
  std::string detail;
  Buttons buttons = Buttons::Ok;
  Answer answer = Answer::Ok;  // what the script answered (pickers: Ok, or Cancel for "")
  std::string chosen;          // pickers: the path given back
};

// One ui::progress report made while a command's work ran.
struct ProgressReport {
  std::string text;
  long long done = 0;
  long long total = 0;
};

class ScriptedInteraction : public Interaction {
public:
  // Called with a description of each problem; when it returns, the box gets the answer of a
  // closed box and pickers give "". The default handler throws ScriptError.
  using ProblemHandler = std::function<void(const std::string&)>;
  ScriptedInteraction();
  explicit ScriptedInteraction(ProblemHandler onProblem);
  ~ScriptedInteraction() override;

  // Each call scripts the next box or picker of that kind (each kind has its own queue, played
  // in order). `textContains`, when not empty, must be found in the caption or the text shown.
  ScriptedInteraction& expect(Kind kind, const std::string& textContains = {});
  ScriptedInteraction& answer(Kind kind, Answer answer, const std::string& textContains = {});
  ScriptedInteraction& choose(Kind kind, const std::string& path, const std::string& textContains = {});

  ScriptedInteraction& expectMessage(const std::string& textContains = {}) { return expect(Kind::Message, textContains); }
  ScriptedInteraction& expectValidation(const std::string& textContains = {}) { return expect(Kind::Validation, textContains); }
  ScriptedInteraction& expectError(const std::string& textContains = {}) { return expect(Kind::Error, textContains); }
  ScriptedInteraction& expectHelp(const std::string& textContains = {}) { return expect(Kind::Help, textContains); }
  ScriptedInteraction& answerOverwrite(Answer a, const std::string& textContains = {}) { return answer(Kind::Overwrite, a, textContains); }
  ScriptedInteraction& answerQuestion(Answer a, const std::string& textContains = {}) { return answer(Kind::Question, a, textContains); }
  ScriptedInteraction& chooseFolder(const std::string& path) { return choose(Kind::Folder, path); }
  ScriptedInteraction& chooseOpenFile(const std::string& path) { return choose(Kind::OpenFile, path); }
  ScriptedInteraction& chooseSaveFile(const std::string& path) { return choose(Kind::SaveFile, path); }
  ScriptedInteraction& choosePickFile(const std::string& path) { return choose(Kind::PickFile, path); }
  // The next wait for another program's command in the working folder is given up ("Cancelar").
  // A wait that is not scripted waits to the end, and is recorded (it depends on the other
  // program's timing, so it is no problem).
  ScriptedInteraction& giveUpFolderWait() { return answer(Kind::FolderWait, Answer::Cancel); }

  // The progress reports of the commands run so far (ui::Command), in order.
  const std::vector<ProgressReport>& progressReports() const { return progress_; }
  // Whether a command's work is running now (its accept button is then disabled).
  bool running() const { return running_; }
  // Called with each progress report as it is made, so a test can look at the form mid-run.
  void onProgress(std::function<void(const ProgressReport&)> watcher) { watcher_ = std::move(watcher); }

  // Everything shown, in order (also what was not scripted).
  const std::vector<Shown>& shown() const { return shown_; }
  std::vector<Shown> shown(Kind kind) const;
  // Boxes that were not scripted, or did not match their script.
  const std::vector<std::string>& problems() const { return problems_; }
  // Scripted answers never used.
  std::vector<std::string> leftOver() const;
  // Problems and left-over answers, one per line; "" when the script played out exactly.
  std::string verify() const;

  Answer show(const Box& box) override;
  std::string browseFolder(const std::string& title, const std::string& start) override;
  std::string openFile(const FileDialog& dialog) override;
  std::string saveFile(const FileDialog& dialog) override;
  std::string pickFile(const PickRequest& request) override;
  bool openDocument(const std::string& path) override;
  // Runs the work on a worker thread, recording its progress reports and showing each in
  // `display` (when not empty) on the GUI thread before the watcher sees it.
  void runWork(QWidget* owner, const std::function<void()>& work, const ProgressSink& display) override;
  // Recorded as a FolderWait (text: what it says); given up when scripted so, else waited through.
  bool waitForFolder(const std::string& text,
                     const std::function<bool(const std::atomic<bool>& giveUp)>& wait) override;

private:
  struct Step {
    Answer answer = Answer::Ok;
    std::string path;
    std::string textContains;
    bool isPath = false;
  };
  // Records `shown`, takes the next step of its kind; false (and a reported problem) when there
  // is none or it does not fit.
  bool take(Shown& shown, Step& step);
  void problem(const std::string& what);
  std::string picked(Shown shown);

  ProblemHandler onProblem_;
  std::map<Kind, std::deque<Step>> script_;
  std::vector<Shown> shown_;
  std::vector<std::string> problems_;
  std::vector<ProgressReport> progress_;
  std::function<void(const ProgressReport&)> watcher_;
  bool running_ = false;
};

}  // namespace ui
