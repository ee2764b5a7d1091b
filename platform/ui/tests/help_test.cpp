#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/testing/tempdir.hpp"
#include "platform/ui/scripted.hpp"

namespace fs = std::filesystem;

namespace {

class Help : public ::testing::Test {
protected:
  void SetUp() override { fs::create_directories(dir_ / "Mods"); }
  void touch(const fs::path& p) { std::ofstream(p) << "x"; }
  testsupport::TempDir dir_;
};

TEST_F(Help, OpensTheReadableCopyBesideTheHelpFile) {
  touch(dir_ / "Mods" / "Hlt.hlp");
  touch(dir_ / "Mods" / "Hlt.html");
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  s.expectHelp();
  // Callers build the name with the other system's separator.
  ui::openHelp(dir_.path().string() + "\\Mods\\Hlt.hlp");
  EXPECT_EQ(s.verify(), "");
  ASSERT_EQ(s.shown().size(), 1u);
  EXPECT_EQ(s.shown()[0].text, (dir_ / "Mods" / "Hlt.html").string());
}

TEST_F(Help, APdfCopyServesWhenThereIsNoHtml) {
  touch(dir_ / "Mods" / "cequeauhelp.pdf");
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  s.expectHelp("cequeauhelp.pdf");
  ui::openHelp((dir_ / "Mods" / "cequeauhelp.hlp").string());  // the .hlp itself need not exist
  EXPECT_EQ(s.verify(), "");
}

TEST_F(Help, WithoutACopyTheUserIsToldSo) {
  touch(dir_ / "Mods" / "Hlt.hlp");
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  s.expectMessage("La ayuda no está disponible");
  const std::string file = (dir_ / "Mods" / "Hlt.hlp").string();
  ui::openHelp(file);
  EXPECT_EQ(s.verify(), "");
  ASSERT_EQ(s.shown().size(), 1u);
  EXPECT_NE(s.shown()[0].text.find(file), std::string::npos) << "the message names the file";
}

TEST_F(Help, AViewerThatFailsIsReported) {
  touch(dir_ / "Mods" / "Hlt.htm");
  ui::ScriptedInteraction s;
  ui::InteractionScope use(s);
  s.answer(ui::Kind::Help, ui::Answer::Cancel).expectMessage("No se pudo abrir");
  ui::openHelp((dir_ / "Mods" / "Hlt.hlp").string());
  EXPECT_EQ(s.verify(), "");
}

}  // namespace
