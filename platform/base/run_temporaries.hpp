#pragma once
// Temporaries that live for a whole run of a program (series written hour by hour, a database
// built beside its output) are named after the run that made them, so that a later run can tell
// the ones left by a run that was killed from the ones of a run still going:
//   "<target name>.~<owner>.<process id>-<start time>.<n>"
// the process id and its start time in clock ticks since boot, as /proc/<pid>/stat gives them.
// A run is alive while a process of that id started at that time exists. At the start of a run a
// program removes, once per folder it writes, the temporaries of its own earlier runs that are no
// longer alive.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace base {

// "<pid>-<start time>" of this process.
std::string runTag();

// True when the process of the tag ("<pid>-<start time>") is running.
bool runIsAlive(std::string_view tag);

// A new, empty file beside `target` named after this run and `owner` (letters and digits), created
// exclusively as temporaryBeside does. The caller writes it and renames it, or removes it. Throws
// std::runtime_error when the folder is missing or not writable.
std::filesystem::path runTemporaryBeside(const std::filesystem::path& target, std::string_view owner);

// Removes the files of the folder that runTemporaryBeside named for `owner` in runs no longer
// alive; those of live runs (this one included) stay. Lists the folder once; a missing folder has
// none. Returns the number removed.
std::size_t removeDeadRunTemporaries(const std::filesystem::path& folder, std::string_view owner);

}  // namespace base
