#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovu_ui/widget/attachment.h"
#include "tovu_ui/widget/dropdown/filtering.h"
#include "tovu_ui/widget/option_label.h"

namespace tovu_ui::widget {

// Everything of a dropdown but its values.
struct DropdownSettings {
  style::Style own_style;
  std::optional<std::vector<std::string>> labels;
  std::optional<std::string> caption;
  std::optional<std::string> name;
  std::optional<std::string> placeholder;
  std::optional<std::string> search_placeholder;
  std::optional<style::Variant> variant;
  std::uint32_t max_rows = 8;
  bool searchable = false;
  bool wheel_steps = true;
  bool enabled = true;
};

// What one frame of a dropdown did: the option to write into the caller's value, and whether
// that changed it.
struct DropdownOutcome {
  Response response;
  std::optional<std::size_t> write;
};

// Builds a dropdown over n options whose value is option `found` (none: not a choice).
DropdownOutcome commit_dropdown(const ui::Ui& under, Attachment& attachment,
                                DropdownSettings settings, std::size_t n,
                                std::optional<std::size_t> found,
                                const dropdown::LabelSource& label);

// Picks one value out of a list: a closed field stepping with arrows and the wheel, opening
// a list of options (searchable, or with type-ahead) on a click. Built when dropped.
template <class T>
class Dropdown : public BoundBuilder<Dropdown<T>> {
 public:
  Dropdown(T& value, std::vector<T> choices) : choices(std::move(choices)), value(&value) {}
  Dropdown(Dropdown&&) noexcept = default;
  // `d = std::move(d).name(n)` assigns the dropdown to itself: keep it whole.
  Dropdown& operator=(Dropdown&& other) noexcept {
    if (this == &other) return *this;
    BoundBuilder<Dropdown<T>>::operator=(std::move(other));
    settings = std::move(other.settings);
    choices = std::move(other.choices);
    value = other.value;
    return *this;
  }
  ~Dropdown() { this->build_if_bound(); }

  Dropdown&& attach(ui::Ui ui, std::optional<Id> site) && {
    this->attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  Dropdown&& caption(std::string_view text) && { return set(settings.caption, text); }
  Dropdown&& name(std::string_view text) && { return set(settings.name, text); }
  Dropdown&& placeholder(std::string_view text) && { return set(settings.placeholder, text); }
  Dropdown&& labels(std::vector<std::string> texts) && {
    settings.labels = std::move(texts);
    return std::move(*this);
  }
  // A search field at the top of the open list; type-ahead is off then.
  Dropdown&& searchable(std::string_view hint) && {
    settings.searchable = true;
    return set(settings.search_placeholder, hint);
  }
  Dropdown&& searchable() && {
    settings.searchable = true;
    return std::move(*this);
  }
  Dropdown&& wheel_steps(bool on) && {
    settings.wheel_steps = on;
    return std::move(*this);
  }
  Dropdown&& enabled(bool on) && {
    settings.enabled = on;
    return std::move(*this);
  }
  Dropdown&& variant(style::Variant v) && {
    settings.variant = std::move(v);
    return std::move(*this);
  }
  Dropdown&& max_rows(std::uint32_t rows) && {
    settings.max_rows = rows;
    return std::move(*this);
  }
  template <class F>
  Dropdown&& style(F&& make) && {
    settings.own_style = std::forward<F>(make)(std::move(settings.own_style));
    return std::move(*this);
  }

  Response show() { return commit(this->attachment.take_ui("Dropdown", "dropdown")); }
  Response commit(ui::Ui under) {
    this->release_ui();
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < choices.size() && !found; ++i) {
      if (choices[i] == *value) found = i;
    }
    const std::vector<std::string> given =
        std::move(settings.labels).value_or(std::vector<std::string>{});
    const dropdown::LabelSource label = [&](std::size_t i) {
      return i < given.size() ? given[i] : debug_label(choices[i]);
    };
    DropdownOutcome out =
        commit_dropdown(under, this->attachment, std::move(settings), choices.size(), found, label);
    if (out.write) *value = choices[*out.write];
    return out.response;
  }

  DropdownSettings settings;
  std::vector<T> choices;
  T* value;

 private:
  Dropdown&& set(std::optional<std::string>& field, std::string_view text) {
    field.emplace(text);
    return std::move(*this);
  }
};

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

template <class T>
widget::Dropdown<T> Ui::dropdown(T& value, std::vector<T> choices, std::source_location loc) const {
  return widget::Dropdown<T>(value, std::move(choices)).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
