#pragma once
// Reading a table source of a third-party format (Access, .xls, SPSS) in a helper program of its
// own, "table-reader", so that a file on which the format's library crashes, hangs or allocates
// without end ends the helper, not the program with the user's forms (internal).
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/database.hpp"

namespace db::sources {

// What the helper may use: its data segment (bytes; 0: no limit) and its time (wall clock, and
// the same in processor time).
struct ApartLimits {
  std::uint64_t memoryBytes = 0;
  std::chrono::seconds time{0};
};
// A quarter of the machine's memory (1 to 4 GiB) and a minute plus 2 s per MB of the file.
ApartLimits defaultLimits(const fs::path& file);

// The image of `file`, read by the helper as `kind` (".mdb", ".xls", ".sav"; `table` names the one
// table of a ".sav"). The helper's refusal (a damaged or unreadable file) comes back as the same
// Error; its crash, its memory limit or its time limit is an Error naming the file.
Database readApart(const fs::path& file, const std::string& kind, const std::string& table,
                   std::vector<std::string>* warnings, const ApartLimits& limits);
Database readApart(const fs::path& file, const std::string& kind, const std::string& table = {},
                   std::vector<std::string>* warnings = nullptr);

// The helper program: beside this program, or in the bin folder beside its folder (the tests').
fs::path tableReaderProgram();

// The helper's exit statuses besides 0 (the image and its warnings are written).
inline constexpr int kReaderRefused = 3;    // the notes hold the Error's code and message
inline constexpr int kReaderOutOfMemory = 4;
inline constexpr int kReaderUsage = 2;
// The image or the notes could not be written in the temporary folder: no room left there, or
// another reason (the folder gone, not writable).
inline constexpr int kReaderScratchFull = 5;
inline constexpr int kReaderScratchUnwritable = 6;

}  // namespace db::sources
