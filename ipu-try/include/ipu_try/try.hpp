#pragma once

// How the workspace passes an error up: `IPU_TRY(expression)` evaluates a
// `std::expected` once and, when it holds an error, returns that error from the
// enclosing function, whose own error type takes it by implicit conversion.
// Otherwise it does nothing; a value stays where it was, for the caller to use:
//
//     const auto words = read_message_words(input);
//     IPU_TRY(words);
//     IPU_TRY(check_message(*words, sink));
//
// Code that changes an error on its way up (adds where, or turns one type into
// another) says so where it happens and does not use this.

#include <expected>
#include <utility>

#define IPU_TRY(expression)                                                        \
    do {                                                                           \
        auto&& ipu_try_result_ = (expression);                                     \
        if (!ipu_try_result_.has_value()) {                                        \
            return std::unexpected(                                                \
                std::forward<decltype(ipu_try_result_)>(ipu_try_result_).error()); \
        }                                                                          \
    } while (false)
