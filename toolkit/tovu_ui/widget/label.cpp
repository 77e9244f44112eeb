/*
 * Turns labels and headings into one text node each. The ui.label overloads decide who owns the
 * text, Label::commit picks the borrowed or the owned one, and commit_text_node fills the node,
 * shows it and then hands its response to the tooltip.
 */
#include "tovu_ui/widget/label.h"

namespace tovu_ui::widget {

Response commit_text_node(Attachment& attachment, const ui::Ui& under, std::string_view text,
                          style::Style&& own_style, std::optional<style::Variant>&& variant,
                          const TextNode& node) {
  ui::NodeBuilder b(under, attachment.resolve_id(under, text, true));
  b.kind_ = node.kind;
  b.access_->role = node.role;
  b.access_->role_detail = node.level;
  // Both are views, so `text` must stay alive until show() below has run.
  b.name_view_ = text;
  b.text_view_ = text;
  b.wrap = node.wrap;
  b.style_ = std::move(own_style);
  b.variant_ = std::move(variant);
  b.senses_.hover = attachment.has_tooltip();
  Response response = std::move(b).show();
  attachment.show_tooltip(under, response);
  return response;
}

Response Label::commit(ui::Ui under) {
  release_ui();
  // A set borrowed_text wins even when it is an empty view.
  const std::string_view shown = borrowed_text ? *borrowed_text : std::string_view(text);
  return commit_text_node(attachment, under, shown, std::move(own_style), std::move(variant),
                          {style::WidgetKind::Label, access::AccessRole::Text, 0, wrap});
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::Label Ui::label(std::string_view text, std::source_location loc) const {
  return widget::Label::borrowing(text).attach(*this, scope_child_id(loc));
}

// Without this overload a string literal would be ambiguous between string_view and std::string&&.
widget::Label Ui::label(const char* text, std::source_location loc) const {
  return widget::Label::borrowing(text).attach(*this, scope_child_id(loc));
}

widget::Label Ui::label(std::string&& text, std::source_location loc) const {
  widget::Label label{std::string_view()};
  // The label takes over the string, since a view of a temporary would dangle in a label kept past
  // the statement; borrowed_text stays unset, so commit reads `text`.
  label.text = std::move(text);
  return std::move(label).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
