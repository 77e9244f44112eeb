#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "tovu_ui/ui/ui.h"

namespace tovu_ui::widget {

// What a floating panel's show hands back: the content's result when the panel was built in
// this pass, and the panel's response.
template <class R>
struct Shown {
  std::optional<R> value;
  Response response;
};

// The content's result; content that returns nothing gives an empty marker.
template <class F>
using ContentResult = std::conditional_t<std::is_void_v<std::invoke_result_t<F&, ui::Ui&>>,
                                         std::monostate, std::invoke_result_t<F&, ui::Ui&>>;

// Runs the content inside an opened panel and finishes the panel; a closed one answers
// `closed` and runs nothing.
template <class Opened, class F, class Finish>
Shown<ContentResult<F>> run_content(std::optional<Opened>& opened, const Response& closed,
                                    F& content, Finish&& finish) {
  Shown<ContentResult<F>> out;
  if (!opened) {
    out.response = closed;
    return out;
  }
  if constexpr (std::is_void_v<std::invoke_result_t<F&, ui::Ui&>>) {
    content(opened->inner);
    out.value.emplace();
  } else {
    out.value.emplace(content(opened->inner));
  }
  out.response = std::forward<Finish>(finish)(*opened);
  return out;
}

}  // namespace tovu_ui::widget
