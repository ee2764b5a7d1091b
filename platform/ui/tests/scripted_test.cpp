#include "platform/ui/scripted.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/ui/testing.hpp"

namespace {

using ui::Answer;
using ui::Buttons;
using ui::Kind;

TEST(ScriptedUi, OverwriteQuestionShowsTheTextAndOnlyYesContinues) {
  const struct {
    Answer answer;
    bool expected;
  } cases[] = {{Answer::Yes, true}, {Answer::No, false}, {Answer::Cancel, false}};
  for (const auto& c : cases) {
    ui::ScriptedInteraction s;
    ui::InteractionScope use(s);
    s.answerOverwrite(c.answer);
    EXPECT_EQ(ui::confirmOverwrite("/w/Prc.mdb"), c.expected) << ui::answerName(c.answer);
    ASSERT_EQ(s.shown().size(), 1u);
    const ui::Shown& box = s.shown()[0];
    EXPECT_EQ(box.kind, Kind::Overwrite);
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_EQ(box.text, "Output file /w/Prc.mdb already exists. Overwrite?");
    EXPECT_EQ(box.buttons, Buttons::YesNoCancel);
    EXPECT_EQ(box.answer, c.answer);
    EXPECT_EQ(s.verify(), "");
  }
}

TEST(ScriptedUi, QuestionsAndValidationBoxesPlayInOrderPerKind) {
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  s.answerQuestion(Answer::No, "primera").answerQuestion(Answer::Ok, "segunda").expectValidation("Llenar");
  s.expectValidation().expectMessage("concluido");
  // Kinds have their own queues: the validation box may come before the questions.
  ui::validation("Llenar todos los campos en blanco.");
  EXPECT_EQ(ui::question("La primera?", "Pregunta", Buttons::YesNo), Answer::No);
  EXPECT_EQ(ui::question("La segunda?", "Pregunta", Buttons::OkCancel), Answer::Ok);
  ui::validation("Llenar campos en blanco.", "Error");
  ui::message("El proceso ha concluido con exito!!!");
  EXPECT_EQ(s.verify(), "");
  const auto boxes = s.shown(Kind::Validation);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Mensaje");
  EXPECT_EQ(boxes[0].buttons, Buttons::Ok);
  EXPECT_EQ(boxes[1].caption, "Error");
  EXPECT_EQ(s.shown().size(), 5u);
}

TEST(ScriptedUi, UnexpectedBoxThrowsByDefaultAndIsRecorded) {
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  EXPECT_THROW(ui::message("sorpresa"), ui::ScriptError);
  EXPECT_THROW(ui::browseFolder("Seleccione una carpeta", "/home"), ui::ScriptError);
  ASSERT_EQ(s.problems().size(), 2u);
  EXPECT_NE(s.problems()[0].find("unexpected message \"sorpresa\""), std::string::npos);
  EXPECT_NE(s.problems()[1].find("folder"), std::string::npos);
  EXPECT_NE(s.verify(), "");
}

TEST(ScriptedUi, ProblemsThatDoNotThrowAnswerAsAClosedBox) {
  std::vector<std::string> seen;
  ui::ScriptedInteraction s([&](const std::string& what) { seen.push_back(what); });
  ui::InteractionScope use(s);
  EXPECT_FALSE(ui::confirmOverwrite("/w/a.mdb"));  // not scripted: closed, i.e. Cancel
  EXPECT_EQ(ui::question("Seguro?", "Pregunta", Buttons::YesNo), Answer::No);
  EXPECT_EQ(ui::pickFile(1, "*.rst", "/w/"), "");
  // A script that does not fit the box is a problem too.
  s.answerQuestion(Answer::Cancel);
  EXPECT_EQ(ui::question("Seguro?", "Pregunta", Buttons::YesNo), Answer::No);
  s.expectMessage("otro texto");
  ui::message("este texto");
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(s.problems(), seen);
  EXPECT_NE(seen[3].find("not a button"), std::string::npos);
  EXPECT_NE(seen[4].find("otro texto"), std::string::npos);
}

TEST(ScriptedUi, LeftOverAnswersAreReported) {
  ui::ScriptedInteraction s;
  s.answerOverwrite(Answer::Yes).chooseFolder("/tmp/out");
  const auto left = s.leftOver();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_NE(s.verify().find("unused overwrite answer Yes"), std::string::npos);
  EXPECT_NE(s.verify().find("unused folder answer \"/tmp/out\""), std::string::npos);
}

TEST(ScriptedUi, PickersGiveTheScriptedPathsAndRecordTheRequest) {
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  s.chooseFolder("/datos/out").choosePickFile("/w/zonas.vlx").choosePickFile("");
  s.chooseSaveFile("/w/Prc.Mdb").chooseOpenFile("");
  EXPECT_EQ(ui::browseFolder("Seleccione una carpeta", "/home/u/Documents"), "/datos/out");
  EXPECT_EQ(ui::pickFile(41, "*.vlx", "/w/", {"/w/", "/r1/"}), "/w/zonas.vlx");
  EXPECT_EQ(ui::pickFile(1, "", "/w/"), "");
  EXPECT_EQ(ui::saveFile("", "Ms Access (*.Mdb)|*.Mdb", "/w/", "Prc.Mdb", "Mdb"), "/w/Prc.Mdb");
  EXPECT_EQ(ui::openFile("Abrir", "*.csv", "/w/"), "");
  EXPECT_EQ(s.verify(), "");
  const auto& shown = s.shown();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].caption, "Seleccione una carpeta");
  EXPECT_EQ(shown[0].text, "/home/u/Documents");
  EXPECT_EQ(shown[1].caption, "41");
  EXPECT_EQ(shown[1].text, "*.vlx");
  EXPECT_EQ(shown[2].answer, Answer::Cancel);
  EXPECT_EQ(shown[3].text, "Ms Access (*.Mdb)|*.Mdb");
  EXPECT_EQ(shown[3].detail, "/w/|Prc.Mdb");
}

TEST(ScriptedUi, ScopesNestAndPutThePreviousInteractionBack) {
  ui::ScriptedInteraction outer, inner;
  ui::InteractionScope useOuter(outer);
  {
    ui::InteractionScope useInner(inner);
    EXPECT_EQ(&ui::current(), &inner);
  }
  EXPECT_EQ(&ui::current(), &outer);
}

TEST(ScriptedUi, ScriptingTheWrongKindOfStepIsRefused) {
  ui::ScriptedInteraction s;
  EXPECT_THROW(s.expect(Kind::Overwrite), std::invalid_argument);
  EXPECT_THROW(s.choose(Kind::Message, "/x"), std::invalid_argument);
  EXPECT_THROW(s.answer(Kind::Folder, Answer::Ok), std::invalid_argument);
}

TEST(ScriptedUiForGoogleTest, UnexpectedBoxAndLeftOversFailTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ui::testing::ScriptedUi s;
        ui::message("sin guion");
      },
      "unexpected message \"sin guion\"");
  EXPECT_NONFATAL_FAILURE(
      {
        ui::testing::ScriptedUi s;
        s.answerOverwrite(ui::Answer::Yes);
      },
      "unused overwrite answer Yes");
}

TEST(ScriptedUiForGoogleTest, AFullyPlayedScriptPasses) {
  ui::testing::ScriptedUi s;
  s.answerOverwrite(ui::Answer::No);
  EXPECT_FALSE(ui::confirmOverwrite("/w/x.rgf"));
}

}  // namespace
