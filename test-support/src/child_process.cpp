#include "test_support/child_process.hpp"

#include <stdexcept>

namespace test_support {
namespace {

template <typename T>
T started(std::expected<T, std::string> child) {
    if (!child) {
        throw std::runtime_error(child.error());
    }
    return std::move(*child);
}

}  // namespace

ChildRun run_child(const std::string& executable, const std::vector<std::string>& arguments,
                   const ChildSetup& setup) {
    return started(ipu_process::run_child(executable, arguments, setup));
}

BackgroundChild::BackgroundChild(const std::string& executable,
                                 const std::vector<std::string>& arguments,
                                 const EnvironmentChanges& environment,
                                 const std::string& output_path)
    : child_(started(
          ipu_process::BackgroundChild::start(executable, arguments, environment, output_path))) {}

}  // namespace test_support
