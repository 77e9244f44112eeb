#pragma once

// The one way a failure propagates, in the toolkit and in the launcher alike:
//   auto head = TRY(Head::parse(bytes));              // the value, or return its error
//   TRY(fs::rename(from, to));                        // the same for std::expected<void, E>
//   TRY(fs::rename(from, to), [&](fs::IoError e) {    // the error converted on the way out
//     return SwapError{std::move(e)};
//   });
// A GNU statement expression, which GCC and Clang both take: `return` inside it leaves the
// enclosing function.

#include <expected>
#include <utility>

namespace try_detail {

template <class E>
E&& map_error(E&& error) {
  return std::forward<E>(error);
}

template <class E, class F>
decltype(auto) map_error(E&& error, F&& convert) {
  return std::forward<F>(convert)(std::forward<E>(error));
}

}  // namespace try_detail

#define TRY(expr, ...)                                                                       \
  ({                                                                                         \
    auto try_result_ = (expr);                                                               \
    if (!try_result_) {                                                                      \
      return std::unexpected(                                                                \
          try_detail::map_error(std::move(try_result_).error() __VA_OPT__(, ) __VA_ARGS__)); \
    }                                                                                        \
    std::move(try_result_).value();                                                          \
  })
