#pragma once
// For form tests (GoogleTest): the two ways a command's working folder keeps the run from
// starting, after which the form must be as it was before the click. Either another program's
// command holds the folder (folder_hold_peer) and the user gives the wait up with "Cancelar", or
// the folder is refused (a FIFO at its lock file's name), which ends in the command's error box.
//
//   for (ui::testing::Hindrance kind : ui::testing::kHindrances) {
//     SCOPED_TRACE(ui::testing::hindranceName(kind));
//     ui::testing::FolderHindrance hindered(kind, folder, ui);  // scripts "Cancelar" or the error box
//     form.btnYes->click();
//     ... the form as it was ...
//   }                                                            // the folder is free again
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/folder_hold.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/ui/scripted.hpp"

namespace ui::testing {

enum class Hindrance { WaitGivenUp, Refused };
inline constexpr Hindrance kHindrances[] = {Hindrance::WaitGivenUp, Hindrance::Refused};

inline const char* hindranceName(Hindrance kind) {
  return kind == Hindrance::WaitGivenUp ? "a wait given up" : "a refused folder";
}

class FolderHindrance {
 public:
  FolderHindrance(Hindrance kind, const std::string& folder, ScriptedInteraction& ui)
      : lock_(std::filesystem::path(folder) / base::kFolderLockName) {
    if (kind == Hindrance::WaitGivenUp) {
      holder_ = std::make_unique<testsupport::OtherProgram>(std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer",
                                                            std::vector<std::string>{"hold", folder});
      EXPECT_EQ(holder_->line(), "held");
      ui.giveUpFolderWait();
    } else {
      EXPECT_EQ(::mkfifo(lock_.c_str(), 0666), 0);
      ui.expectError("No se puede reservar la carpeta de trabajo ");
    }
  }
  ~FolderHindrance() {
    if (holder_) {
      holder_->send("");
      EXPECT_EQ(holder_->exitCode(), 0);
    } else {
      std::error_code ec;
      std::filesystem::remove(lock_, ec);
    }
  }
  FolderHindrance(const FolderHindrance&) = delete;
  FolderHindrance& operator=(const FolderHindrance&) = delete;

 private:
  std::filesystem::path lock_;
  std::unique_ptr<testsupport::OtherProgram> holder_;
};

}  // namespace ui::testing
