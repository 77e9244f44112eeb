#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/ui/node_builder.h"

namespace tovu_ui::widget {

using tovu_core::Id;

// Every fixed sub-id of the widgets: a widget id mixed with a short text.
inline Id key_mix(Id parent, std::string_view text) {
  return Id::with(parent, text);
}

// The link of a builder to the Ui it will be built under. A move leaves the source unbound, so
// a moved-from builder builds nothing.
struct Attachment {
  std::optional<Id> call_site;
  std::optional<Id> explicit_id;  // the widget's id as it stands: neither mixed nor counted
  std::optional<std::string> tooltip;
  // Read when the widget is committed, taken when `tooltip` is not set: the text must live until
  // then. Screens built in every frame point at texts they keep instead of copying them.
  std::optional<std::string_view> tooltip_view;
  std::optional<ui::Ui> ui;

  Attachment() = default;
  Attachment(Attachment&& other) noexcept;
  Attachment& operator=(Attachment&& other) noexcept;
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  // Binds `ui` in place of any Ui held; the explicit id and the tooltip stay.
  void attach(ui::Ui bound, std::optional<Id> site);
  // The bound Ui, leaving none; stops the program when there is none.
  ui::Ui take_ui(std::string_view type_name, std::string_view method_name);
  // The widget's id: the explicit id, else the call-site id (mixed with the key when asked),
  // else the Ui's scope mixed with the key; counted for repeats under the parent.
  Id resolve_id(const ui::Ui& under, std::string_view key, bool mix) const;
  bool has_tooltip() const { return tooltip || tooltip_view; }
  // Shows the tooltip text, once, for the committed widget.
  void show_tooltip(const ui::Ui& under, const Response& response);
};

// What bound builders share: the attachment and the rule that a builder still bound when it
// goes away is built then. `W` provides `Response commit(ui::Ui)`, which must release the
// attachment's Ui before it builds.
template <class W>
class BoundBuilder {
 public:
  Attachment attachment;

  // The widget's id as given: not mixed, not counted (a virtual list's spacers).
  W&& with_id(Id id) && {
    attachment.explicit_id = id;
    return std::move(static_cast<W&>(*this));
  }

 protected:
  BoundBuilder() = default;
  BoundBuilder(BoundBuilder&&) noexcept = default;
  // The builder written over is dropped first, and so built when still bound.
  BoundBuilder& operator=(BoundBuilder&& other) noexcept {
    if (this != &other) {
      build_if_bound();
      attachment = std::move(other.attachment);
    }
    return *this;
  }
  ~BoundBuilder() = default;

  // Each widget's destructor calls this: the base's own destructor runs too late to build.
  void build_if_bound() noexcept {
    if (!attachment.ui) return;
    ui::Ui under = std::move(*attachment.ui);
    attachment.ui.reset();
    static_cast<W*>(this)->commit(std::move(under));
  }
  // Called first by every commit: a committed builder is never built again.
  void release_ui() noexcept { attachment.ui.reset(); }
};

}  // namespace tovu_ui::widget
