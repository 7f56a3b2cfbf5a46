// SPDX-License-Identifier: MIT
#include "app/program.h"

#include "base/files.h"
#include "services/settings_file.h"
#include "store/people_table.h"

#include "forms/about.h"
#include "forms/docs.h"
#include "forms/dspinp.h"
#include "forms/kivcard.h"
#include "forms/kivlist.h"
#include "forms/kivmain.h"
#include "forms/kivsrch.h"
#include "forms/names.h"
#include "forms/setup.h"

namespace kivoran {

// Builds the form modules on one shared toolkit and state, then declares each one's design and
// bindings to the toolkit, so that run() only has to clean up and start the event loop. Members
// are initialised in header order, so toolkit_ and state_ exist before settings_ takes them.
Program::Program(ui::Terminal& terminal) : toolkit_(terminal), settings_(toolkit_, state_) {
  auto kivmain = std::make_unique<Kivmain>(toolkit_, state_, settings_);
  auto names = std::make_unique<Names>(toolkit_, state_);
  // Taken before the moves below empty the local pointers; the objects stay put even when modules_
  // reallocates.
  kivmain_ = kivmain.get();
  names_ = names.get();
  modules_.push_back(std::move(kivmain));
  modules_.push_back(std::make_unique<About>(toolkit_, state_, settings_));
  modules_.push_back(std::move(names));
  modules_.push_back(std::make_unique<Kivsrch>(toolkit_, state_));
  modules_.push_back(std::make_unique<Kivlist>(toolkit_, state_));
  modules_.push_back(std::make_unique<Kivcard>(toolkit_, state_));
  modules_.push_back(std::make_unique<Setup>(toolkit_, state_, settings_));
  modules_.push_back(std::make_unique<Docs>(toolkit_, state_));
  modules_.push_back(std::make_unique<Dspinp>(toolkit_, state_));
  for (auto& module : modules_) toolkit_.declare(module->design(), module->bindings());
  // SIGTERM, SIGHUP, SIGINT and SIGQUIT end the program as Exit does.
  toolkit_.setTerminateHandler([this] { kivmain_->exitProgram(); });
}

// Members go in reverse order, so the modules end before the settings, state and toolkit passed to
// them.
Program::~Program() = default;

// Works on the current folder, so any chdir must come first.
int Program::run() {
  // What a run killed half-way through creating the data file or writing
  // the settings left behind.
  removeStaleTemporaries(".", {records::kDataFileName, kSettingsFileName});
  return toolkit_.run(Kivmain::kForm);
}

}  // namespace kivoran
