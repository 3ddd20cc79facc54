#pragma once

#include <string>
#include <vector>

#include "ipu_process/child_process.hpp"

namespace test_support {

using ipu_process::ChildRun;
using ipu_process::ChildSetup;
using ipu_process::EnvironmentChanges;

// ipu_process::run_child for a test, which has nothing to do but stop when the
// child cannot be started: throws std::runtime_error with the line then.
ChildRun run_child(const std::string& executable, const std::vector<std::string>& arguments,
                   const ChildSetup& setup = {});

// ipu_process::BackgroundChild for a test: its constructor throws
// std::runtime_error with the line when the child cannot be started.
class BackgroundChild {
  public:
    BackgroundChild(const std::string& executable, const std::vector<std::string>& arguments,
                    const EnvironmentChanges& environment, const std::string& output_path);

    void kill(int signal) { child_.kill(signal); }
    int wait() { return child_.wait(); }

  private:
    ipu_process::BackgroundChild child_;
};

}  // namespace test_support
