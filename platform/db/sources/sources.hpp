#pragma once
// Readers that turn a non-SQLite table source into a read-only in-memory image (internal).
#include "platform/db/database.hpp"

namespace db::sources {

// A real Access (Jet/ACE) file, read through mdbtools into an image.
Database openJet(const fs::path& file);

}  // namespace db::sources
