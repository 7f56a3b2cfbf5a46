// SPDX-License-Identifier: MIT
#pragma once
// The two sides after a run of `kivoran sync` held against what the model
// predicted: every difference, named with the rule it breaks.
#include <map>
#include <string>
#include <vector>

#include "sync_model/sync_model.h"
#include "sync_model/sync_sides.h"

namespace kivoran::testing::sync {

// Both sides at one moment.
struct Observed {
  std::vector<Row> rows;
  Shots shots;
};

struct RunOutput {
  int status = -1;
  std::string out, err;
};

struct Verdict {
  std::vector<std::string> differences;
  std::map<int, Found> found;  // for Model::settle
};

Verdict checkSync(const Model& model, const Prediction& prediction, const Observed& before,
                  const Observed& after, const RunOutput& run);

// A sync run again at once: nothing to do, nothing written, and the same
// conflicts and files skipped as the model still has.
std::vector<std::string> checkQuiet(const Prediction& prediction, const Observed& before,
                                    const Observed& after, const RunOutput& run);

}  // namespace kivoran::testing::sync
