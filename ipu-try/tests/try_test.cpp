/*
 * Checks IPU_TRY through small functions. An error comes back converted to the caller's error
 * type, the expression runs exactly once whether it succeeds or fails, and a move-only error is
 * moved up, not copied.
 */
#include "ipu_try/try.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <string>

namespace {

struct Narrow {
    int code;
};

// A wider error that takes a narrower one implicitly, as a library's error takes
// the errors of what it calls.
struct Wide {
    // Left implicit so that the macro's std::unexpected can turn a Narrow into a Wide; for
    // example, Narrow{7} becomes the text "narrow 7".
    Wide(Narrow narrow) : text("narrow " + std::to_string(narrow.code)) {}  // NOLINT
    std::string text;
};

std::expected<int, Narrow> number(bool ok) {
    if (!ok) {
        return std::unexpected(Narrow{7});
    }
    return 41;
}

std::expected<int, Wide> next_number(bool ok) {
    const auto found = number(ok);
    IPU_TRY(found);
    return *found + 1;
}

std::expected<void, Wide> check(bool ok, int& evaluated) {
    // The inner parentheses keep the comma operator inside one macro argument; `evaluated` counts
    // how often the expression runs.
    IPU_TRY((++evaluated, number(ok)));
    return {};
}

std::expected<std::unique_ptr<int>, std::unique_ptr<std::string>> owned(bool ok) {
    if (!ok) {
        return std::unexpected(std::make_unique<std::string>("owned"));
    }
    return std::make_unique<int>(3);
}

std::expected<int, std::unique_ptr<std::string>> unwrap_owned(bool ok) {
    // owned(ok) is a temporary, so the macro's forward moves its unique_ptr error out; a copy
    // would not compile.
    IPU_TRY(owned(ok));
    return 0;
}

TEST(Try, AValuePassesAndAnErrorReturnsAsTheCallersType) {
    EXPECT_EQ(next_number(true), 42);
    const auto failed = next_number(false);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().text, "narrow 7");
}

TEST(Try, TheExpressionIsEvaluatedOnceEitherWay) {
    for (const bool ok : {true, false}) {
        int evaluated = 0;
        EXPECT_EQ(check(ok, evaluated).has_value(), ok);
        EXPECT_EQ(evaluated, 1);
    }
}

TEST(Try, AnErrorThatCanOnlyMoveIsMovedUp) {
    EXPECT_EQ(unwrap_owned(true), 0);
    const auto failed = unwrap_owned(false);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(*failed.error(), "owned");
}

}  // namespace
