#pragma once
// File-name rules the suite relies on, as the GIS on Windows applies them: "\" and "/" both separate
// folders, names are found case-insensitively when they do not exist as written, masks match without
// case. Nothing here changes the process's current directory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

namespace fs = std::filesystem;

// Turns every "\" into "/".
std::string normalizeSeparators(std::string_view path);

// The path as given if it exists; otherwise the entry of its folder (and of each parent folder
// that is not found as written) that matches case-insensitively. When two entries differ only in
// case, the exact spelling wins, otherwise the lookup fails with std::runtime_error "ambiguous name".
// Returns nullopt when nothing matches.
std::optional<fs::path> resolveExisting(std::string_view path);

// A function told of every path resolveExisting is asked for, before it looks (the GIS engine
// writes out a raster it holds in memory when something looks for its file, and throws the
// failure of one it could not write). One at a time; nullptr removes it.
using LookupHook = void (*)(std::string_view path);
void setLookupHook(LookupHook hook);

// Case-insensitive wildcard match of a file name against a mask with "*" and "?", as Windows does:
// "*.*" needs a dot in the name, "~$~*.*" matches "~$~abc.rst", "*.id$" matches "X.ID$".
bool maskMatch(std::string_view mask, std::string_view name);

// Files (not folders) of a folder whose names match the mask, sorted by name.
std::vector<fs::path> listMatching(const fs::path& folder, std::string_view mask);

// Case-insensitive comparison of UTF-8 texts (simple case folding of ASCII and Latin-1 letters).
bool equalsNoCase(std::string_view a, std::string_view b);
std::string lowerCase(std::string_view s);

// Text lines of a file: CR LF, LF or a last line without a line end; one trailing CR removed per
// line; a line that is not valid UTF-8 is decoded as Windows-1252. Throws std::runtime_error naming
// the file when it cannot be read.
std::vector<std::string> readTextLines(const fs::path& file);

// Writes the lines, each followed by CR LF (the last included), UTF-8 without BOM. Written to a
// temporary name beside the file and renamed, so a reader never sees half a file.
void writeTextLines(const fs::path& file, const std::vector<std::string>& lines);

// Renames src over dst; dst may exist. Throws std::runtime_error naming both on failure.
void replaceFile(const fs::path& src, const fs::path& dst);

// A file placed by a commit: its path and which file it was (device and inode), so that a later
// look can tell whether another writer has replaced it since.
struct CommittedFile {
  fs::path path;
  std::uint64_t device = 0, inode = 0;
};

// While a journal lives, every file that commitFiles (and so writeFileAtomically and
// writeTextLines) moves into place on this thread is noted in it. Journals nest: the inner one
// notes, the outer one is back when it goes.
class CommitJournal {
 public:
  CommitJournal();
  ~CommitJournal();
  CommitJournal(const CommitJournal&) = delete;
  CommitJournal& operator=(const CommitJournal&) = delete;

  const std::vector<CommittedFile>& files() const { return files_; }
  // Removes a noted file when it is still the file this thread placed; one that another writer
  // has put in its place since is left alone. Done under the lock of its folder (see
  // commitFiles). Returns true when the file was removed.
  static bool removeIfStillOurs(const CommittedFile& file);

 private:
  friend void commitFiles(const std::vector<std::pair<fs::path, fs::path>>& moves);
  std::vector<CommittedFile> files_;
  CommitJournal* previous_;
};

// Moves written temporaries (first) over their targets (second), in order, as one step for other
// writers: the renames hold an advisory lock (flock) on each target folder, so two writers of the
// same names, in this process or another, never interleave their renames and a data file and its
// documentation always come from one writer. Files of the targets' names in another case are
// removed under the same lock. All files move or none: when a rename fails, the targets already
// replaced get their old files back (new ones are removed), the temporaries not yet moved are
// removed, and std::runtime_error names both names.
void commitFiles(const std::vector<std::pair<fs::path, fs::path>>& moves);

// Files that one step replaces as a set, made by more than one writer (a raster and the polygons
// drawn from it): kept as they were, under second names (hard links, or copies where the file
// system has none), until the step is done. Should it end without done() (it failed part way),
// the destructor puts the set back as it was: each file the step replaced gets its old one again,
// each file it made where there was none is removed. So a later reader never finds a new file
// beside an old one of the same set. done() drops the second names.
class FilesBeforeStep {
 public:
  explicit FilesBeforeStep(const std::vector<fs::path>& files);
  ~FilesBeforeStep();
  FilesBeforeStep(const FilesBeforeStep&) = delete;
  FilesBeforeStep& operator=(const FilesBeforeStep&) = delete;
  void done();

 private:
  struct Kept {
    fs::path file;  // as named
    fs::path found;  // as found before the step ("" when there was none)
    fs::path copy;   // its second name
    std::uint64_t device = 0, inode = 0;
  };
  std::vector<Kept> kept_;
  bool done_ = false;
};

// Writes the bytes to a new temporary file beside `target` (temporaryBeside) and returns its
// name; on failure the temporary is removed and std::runtime_error names the target.
fs::path writeTemporaryBeside(const fs::path& target, std::string_view bytes);

// The lines joined as writeTextLines writes them: each followed by CR LF.
std::string textLinesBytes(const std::vector<std::string>& lines);

// True when the file exists and may not be written: no write permission for this process, or no
// write bit at all (a file marked read-only, which stays so even for a user who could override it).
bool isReadOnlyFile(const fs::path& file);

// A new, empty file beside `target` that no one else has: "<target name>.~tmp<n>", created
// exclusively (a link in its place is never followed). The caller writes it and renames it, or
// removes it. Throws std::runtime_error when the folder is missing or not writable.
fs::path temporaryBeside(const fs::path& target);

// The text as UTF-8: valid UTF-8 unchanged, otherwise decoded as Windows-1252.
std::string toUtf8(std::string_view line);

// Splits file bytes into lines by the rules of readTextLines (a leading UTF-8 BOM is dropped).
std::vector<std::string> splitLines(std::string_view data);

// The bytes of a file. Throws std::runtime_error naming the file when it cannot be read, and
// "'<file>' is not a file" for a FIFO, device or socket in its place (never waiting on one).
std::string readFileBytes(const fs::path& file);

// A descriptor of the regular file, open for reading (close-on-exec); the checks and messages of
// readFileBytes. The caller closes it.
int openRegularForReading(const fs::path& file);

// Writes the bytes to a temporary name beside the file and renames it over the file.
void writeFileAtomically(const fs::path& file, std::string_view bytes);

// Removes the files of the folder whose names equal the file's name without case but are spelled
// differently, so that an output written under one spelling replaces the file the GIS on Windows
// would have overwritten.
void removeCaseVariants(const fs::path& file);

}  // namespace base
