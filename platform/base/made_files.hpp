#pragma once
// Files a form's command made under fixed names in the working folder, recorded as the command left
// them, so that a later command of the same form can tell whether they are still its own.
//
// The folder is held only while a command runs (folder_hold.hpp). Between two commands of one form,
// another window or program working in the same folder may make its own files of the same names
// (the names are fixed by the programs), and a later command that read them back would use the
// other window's product and report success. So the command that makes such a product records it,
// inside its hold, and the later command checks it, inside its own hold, before reading it:
//
//   command.run([&] {
//     res = preprocessBasin(r);
//     basinMade = base::MadeFiles({res.basin + ".rst", res.basin + ".vct"});
//   });
//   ...
//   command.run([&] {
//     basinMade.require("\"Preprocesar\"");   // throws MadeFileReplaced with the message
//     ... read the basin ...
//   });
//
// A file counts as unchanged when it is the very file recorded (same device, inode, size and
// modification time), or when its bytes are still the bytes recorded (another writer made the same
// product: nothing differs for the command that reads it). A file removed counts as changed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace base {

// A command refused to read back a product of its form that another program replaced or removed:
// what() is the message for the user, in Spanish, naming the file and what to run again.
class MadeFileReplaced : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MadeFiles {
 public:
  // Nothing recorded: every check passes.
  MadeFiles() = default;
  // Records the files as they are now (names found without case, as the GIS finds them). A file
  // that does not exist is recorded as missing, and counts as changed once it exists.
  explicit MadeFiles(const std::vector<std::filesystem::path>& files);

  bool empty() const { return files_.empty(); }
  // Whether `file` is one of the recorded files (same spelling, or the same without case).
  bool records(const std::filesystem::path& file) const;

  // What became of a recorded file.
  struct Change {
    std::filesystem::path file;  // as recorded
    bool removed = false;        // gone (or never made), rather than replaced
  };
  // The first recorded file that is no longer as recorded, or nullopt.
  std::optional<Change> firstChange() const;

  // A command that may make the recorded files again, should it fail part way (below).
  class Remaking;

  // Throws MadeFileReplaced when a recorded file changed: the message names it, says that another
  // program replaced (or removed) it after this window made it, and ends with `again`, the step
  // to run again ("Ejecute de nuevo \"Preprocesar\"."). Call it inside the command's hold.
  void require(const std::string& again) const;

 private:
  struct Entry {
    std::filesystem::path path;      // as named
    std::filesystem::path resolved;  // as found ("" when missing)
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::uint64_t digest = 0;
  };
  static Entry look(const std::filesystem::path& file, bool withDigest);
  // Whether the file of `was` is still as recorded: the very file, or the same bytes.
  static bool unchanged(const Entry& was, const Entry& now);
  // Whether two looks found the very same file (or both found none).
  static bool sameFile(const Entry& a, const Entry& b);
  std::vector<Entry> files_;
};

// A command that may make a form's products again, begun inside its hold: should it fail part
// way, afterFailure() is the record the form keeps. A file counts as the form's own then only
// where the command itself wrote it (it changed while the command held the folder), or where it
// was still the form's own as the command began; any other file keeps its old record, so that the
// next command refuses another program's file with the usual message. A file the command was to
// make but that was never recorded is recorded once the command wrote it.
//
//   command.run([&] {
//     const base::MadeFiles::Remaking remaking(basinMade, {basin + ".rst", basin + ".vct"});
//     try {
//       res = preprocessBasin(r);
//     } catch (...) {
//       basinMade = remaking.afterFailure();
//       throw;
//     }
//     basinMade = base::MadeFiles({res.basin + ".rst", res.basin + ".vct"});
//   });
class MadeFiles::Remaking {
 public:
  explicit Remaking(const MadeFiles& made, const std::vector<std::filesystem::path>& making = {});
  MadeFiles afterFailure() const;

 private:
  struct File {
    std::optional<Entry> recorded;  // the entry of `made`, when the file was recorded
    Entry atStart;                   // as the command found it (with its digest where not the form's own)
    bool ownAtStart = false;
  };
  std::vector<File> files_;
};

// The message of MadeFiles::require for a file that another program replaced (or removed).
std::string madeFileReplacedMessage(const std::filesystem::path& file, bool removed, const std::string& again);

// A 64-bit digest of a file's bytes (not cryptographic: it tells one product from another).
// Throws std::runtime_error naming the file when it cannot be read.
std::uint64_t fileDigest(const std::filesystem::path& file);

}  // namespace base
