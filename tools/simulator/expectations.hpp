#pragma once
// Checks a run against the expectations of its scenario.
#include <string>
#include <vector>

#include "tools/simulator/run_record.hpp"
#include "tools/simulator/scenario.hpp"

namespace simulator {
struct ExpectationResult {
    SourceLine Source;
    bool Passed = false;
    std::string Detail;  // what the run showed
};

std::vector<ExpectationResult> EvaluateExpectations(const std::vector<Expectation>& expectations, const RunRecord& run);
}  // namespace simulator
