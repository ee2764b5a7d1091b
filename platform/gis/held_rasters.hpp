#pragma once
// Rasters a command writes under temporary names ("~$~..."), held in memory while it runs.
//
// Commands chain dozens or hundreds of module runs whose outputs only the next run reads. While a
// TemporariesInMemory scope is open, every raster written under a name starting with "~$~" stays in
// memory: the next module reads it from there, and nothing reaches the disk until the scope ends.
// What a file-by-file run would leave is left all the same: a held raster the command deletes (the
// temporary cleanup, or discardTemporary) is never written; one still held when the scope ends is
// written then, byte for byte as the module would have written it; and anything that reaches a
// held raster by another way than the raster reader (a documentation field, a file lookup, a
// rewrite in place) finds it written to its file first. Held rasters beyond the memory budget (half
// the memory available when the outermost scope opens, at least 256 MiB; HYDRO_GIS_HOLD_MB sets
// it) are written out, the least recently used first.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gis/raster.hpp"

namespace gis {

namespace fs = std::filesystem;

class TemporariesInMemory {
 public:
  // Starts holding; inside an open scope it joins that one (the outermost scope ends the holding).
  TemporariesInMemory();
  // Ends the scope; the outermost writes what is still held (whatever way the scope is left,
  // nothing stays in memory). A failed write there is not reported (use finish() to have it
  // thrown).
  ~TemporariesInMemory();
  TemporariesInMemory(const TemporariesInMemory&) = delete;
  TemporariesInMemory& operator=(const TemporariesInMemory&) = delete;

  // Waits for the kept rasters being written and writes what is still held now (outermost scope
  // only); then throws the first failed write: a kept raster's, as its module names it (see
  // held::writeBehind), else FormatError.
  void finish();

 private:
  bool outer_ = false;
  bool finished_ = false;
};

// The caller deletes this temporary and will not read it again: it leaves memory without being
// written, and its files are removed if they exist (found without case).
void discardTemporary(const fs::path& rst);

// The next module run on this thread is the last to read these temporaries: they are discarded
// (as discardTemporary does) when it ends, and the run may take the cells of a held one instead of
// copying them.
void discardAfterNextRun(const std::vector<fs::path>& rsts);

// Held temporaries of `folder` whose names match the mask (see base::maskMatch) leave memory
// without being written. The cleanup of temporaries calls it before deleting the files.
void discardTemporaries(const fs::path& folder, std::string_view mask);

// For each of a list of module runs (given by their parameters), the temporary rasters its
// parameters name ("~$~..." with ".rst" or no extension; bare names in `folder`) that no later run
// names. A caller that deletes every temporary once the runs are done can discard those after the
// run: nothing reads them again.
std::vector<std::vector<fs::path>> lastUses(const std::vector<std::vector<std::string>>& runs,
                                            const fs::path& folder);

// Whether scopes hold temporaries at all (on by default; HYDRO_GIS_HOLD=0 turns it off, as does
// false here): off, every module writes its files as it runs. Read when the outermost scope opens.
void setTemporariesInMemory(bool on);

namespace held {

// What the raster reader and writer need of the store (raster.cpp, module_context.cpp, engine.cpp).

// Writes held cells and documentation bytes to the raster's files (raster.cpp). The variant takes
// the documentation bytes once the cells are written.
void writeFiles(const fs::path& rst, DataType type, std::span<const float> cells, const std::string& docBytes);
void writeFilesThen(const fs::path& rst, DataType type, std::span<const float> cells,
                    const std::function<std::string()>& docBytes);

// Rasters that are kept (not temporaries) are written by background writers while a scope is
// open, so that the run goes on meanwhile: writeBehind takes the write (false when no scope holds,
// and the caller writes at once). Anything that looks for the file, reads the raster or writes it
// again waits for that write first; the scope's end waits for all.
// The first write that fails ends the command with the module's own message for that output (the
// words of the OutputWords alive when the write was taken; without any, the writer's FormatError):
// the next module run (throwWriteFailure), the next writeBehind and finish() throw it, and anything
// that looks for that raster's files or reads it gets it in place of "not found".
bool writeBehind(const fs::path& rst, DataType type, std::string docBytes, std::vector<float>&& cells);

// The message of a module whose output's write failed, from the writer's FormatError text.
using FailureWords = std::function<std::string(const std::string& what)>;
// While one lives on a thread, a write taken there by writeBehind is reported in its words when
// it fails (a module's output writer sets them around its write).
class OutputWords {
 public:
  explicit OutputWords(FailureWords words);
  ~OutputWords();
  OutputWords(const OutputWords&) = delete;
  OutputWords& operator=(const OutputWords&) = delete;

 private:
  FailureWords words_;
  const FailureWords* previous_;
};
// Throws the first failed write behind of the open scope, if any (before each module run).
void throwWriteFailure();
// A documentation edit of a raster whose write is still going: applied to the bytes about to be
// written and true, or false once they are written (the caller then edits the file).
bool editWritingDoc(const fs::path& rst, const std::function<std::string(const std::string&)>& edit);

// One raster held in memory: the documentation and cells a read of its files would give.
struct Entry {
  fs::path rst;  // as last written
  DataType type = DataType::Real;
  std::string docBytes;  // the documentation file the write made
  Raster raster;         // documentation and cells as a read of the files gives them
  bool taken = false;    // the cells went to the run that read them last (the documentation stays)
};

// Whether a scope is open.
bool active();
// Whether a write of `rst` with these options is held: a scope is open, the file name starts with
// "~$~" and ends with ".rst", and the raster is binary and not rgb24.
bool holds(const fs::path& rst, const WriteOptions& options, DataType requested);
// Holds a write of `type` with the documentation file `docBytes`, taking the cells; they are kept
// as a read of the written file would give them: non-finite as 0 (`nonFinite` says whether there
// are any), and -0 as 0 in an integer raster (`negativeZero` says whether there is one).
void put(const fs::path& rst, DataType type, std::string docBytes, std::vector<float>&& cells, bool nonFinite,
         bool negativeZero);

// Large cell buffers are passed on instead of freed while a scope is open: memory the process
// has touched before costs nothing to fill, fresh memory costs a page fault and a cleared page
// for every 4 KiB. takeBuffer gives an empty vector with room for n cells.
std::vector<float> takeBuffer(std::size_t n);
void giveBuffer(std::vector<float>&& cells);
// The held raster that `rstOrRdc` names (its .rst or .rdc, found without case), or null.
std::shared_ptr<const Entry> find(const fs::path& rstOrRdc);
// New documentation bytes for a held raster (a documentation field written); FormatError when
// they do not describe the raster.
void setDocBytes(const fs::path& rst, std::string docBytes);
// Writes the held raster `rstOrRdc` names to its files and lets it go, when one is held.
void materialize(const fs::path& rstOrRdc);
// The cells of a held raster for a reader that changes them: taken when this run is the raster's
// last reader and nobody else reads it, else copied. Throws FormatError for cells already taken.
std::vector<float> cellsFor(const fs::path& rst, const std::shared_ptr<const Entry>& found);

// New held outputs of the module run on this thread: a failed run drops them as it removes the
// files it wrote.
void beginRun();
void dropRunOutputs();
// Discards what discardAfterNextRun named, once the run has ended (well or not).
void endRun();

// `to` (empty, with room for the cells) made a copy of `from` (raster.cpp).
void copyCells(std::span<const float> from, std::vector<float>& to);

}  // namespace held

}  // namespace gis
