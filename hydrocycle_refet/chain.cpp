#include "hydrocycle_refet/chain.hpp"

#include <filesystem>
#include <set>

#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/held_rasters.hpp"
#include "platform/ui/ui.hpp"

namespace refet {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> splitLine(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t star = line.find('*', start);
    parts.push_back(line.substr(start, star == std::string::npos ? std::string::npos : star - start));
    if (star == std::string::npos) break;
    start = star + 1;
  }
  return parts;
}

// The rasters a step reads and writes, as files ("W/name.rst"; names compared without case).
struct Roles {
  std::set<std::string> inputs, outputs;
};

std::string fileOf(const std::string& name, const std::string& workingFolder) {
  std::string file = base::normalizeSeparators(name);
  if (file.find('/') == std::string::npos) file = workingFolder + file;
  if (fs::path(file).extension().empty()) file += ".rst";
  const std::size_t slash = file.find_last_of('/');
  return file.substr(0, slash + 1) + base::lowerCase(file.substr(slash + 1));
}

bool isTemporary(const std::string& file) { return fs::path(file).filename().string().rfind("~$~", 0) == 0; }

// Unknown modules and short lines give no roles: the module run reports what is wrong.
Roles rolesOf(const ChainStep& step, const std::string& workingFolder) {
  const std::vector<std::string> p = splitLine(step.line);
  const std::string m = base::lowerCase(step.module);
  Roles r;
  auto in = [&](std::size_t k) { if (k < p.size()) r.inputs.insert(fileOf(p[k], workingFolder)); };
  auto out = [&](std::size_t k) { if (k < p.size()) r.outputs.insert(fileOf(p[k], workingFolder)); };
  if (m == "scalar" || m == "transform") {
    in(0);
    out(1);
  } else if (m == "overlay") {
    in(1);
    in(2);
    out(3);
  } else if (m == "pixel_location") {
    in(0);
    out(2);
    if (p.size() > 3) out(3);
  }
  return r;
}

// Step i (from 0) of n as the progress dialog shows it.
void reportStep(const ChainOptions& options, std::size_t i, std::size_t n) {
  const std::string text = options.progressText.empty()
                               ? "Paso " + std::to_string(i + 1) + " de " + std::to_string(n)
                               : options.progressText;
  ui::progress(text, (long long)i + 1, (long long)n);
}

}  // namespace

void runChain(const std::vector<ChainStep>& steps, const ChainOptions& options) {
  gis::Engine& engine = gis::Engine::instance();
  if (!options.inMemory) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      reportStep(options, i, steps.size());
      engine.RunModule(steps[i].module, steps[i].line);
    }
    return;
  }
  // The temporaries stay in memory. A value read by a step that no later step reads (it is written
  // again first, or the caller does not keep it) leaves with that step: the module takes its cells
  // instead of copying them, and nothing of it is written.
  gis::TemporariesInMemory held;
  std::vector<Roles> roles;
  roles.reserve(steps.size());
  for (const ChainStep& s : steps) roles.push_back(rolesOf(s, options.workingFolder));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    reportStep(options, i, steps.size());
    std::vector<fs::path> done;
    for (const std::string& in : roles[i].inputs) {
      if (!isTemporary(in) || roles[i].outputs.count(in)) continue;
      bool readLater = false, writtenLater = false;
      for (std::size_t j = i + 1; j < steps.size() && !readLater && !writtenLater; ++j) {
        readLater = roles[j].inputs.count(in) > 0;
        writtenLater = roles[j].outputs.count(in) > 0;
      }
      if (!readLater && (writtenLater || (options.keep && !options.keep(in)))) done.emplace_back(in);
    }
    gis::discardAfterNextRun(done);
    engine.RunModule(steps[i].module, steps[i].line);
  }
  held.finish();
}

}  // namespace refet
