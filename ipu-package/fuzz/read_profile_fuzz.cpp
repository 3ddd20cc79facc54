// libFuzzer target: ProfileReport::read on arbitrary bytes must return, never crash,
// and whatever it accepts must survive a trip through the writer unchanged. The
// in-place ProfileView must give the same verdict on the same bytes, and show its
// visitor exactly the report that the owned read returns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ipu_package/ipu_package.hpp"
#include "support/report_recorder.hpp"

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ipu_package;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto report = ProfileReport::read(InputStream::from_bytes(bytes));
    fixtures::ReportRecorder recorder;
    auto view = ProfileView::open(InputStream::from_bytes(bytes), recorder);
    require(view.has_value() == report.has_value());
    if (!report) {
        require(view.error() == report.error());
        require(!report.error().debug().empty());
        return 0;
    }
    require(recorder.report() == *report);
    auto encoded = encode_profile(*report, 1);
    require(encoded.has_value());
    auto again = ProfileReport::read(InputStream::from_bytes(std::move(*encoded)));
    require(again.has_value() && *again == *report);
    return 0;
}
