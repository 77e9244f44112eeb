/*
 * Checks how hint_text cuts a name error down to the short reason shown as a hint, first with
 * messages written out here and then with the errors InstanceName::from_str itself returns.
 */
#include "ui/form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "instance_name.h"

namespace orvik::ui::form {
namespace {

TEST(FormHint, ShowsTheCapitalisedReason) {
  struct Case {
    std::optional<std::string> message;
    std::string hint;
  };
  const Case cases[] = {
      {std::nullopt, ""},
      {"name can't be empty", "Name can't be empty"},
      {"\"a.\" can't be an instance name: can't start or end with a space or dot",
       "Can't start or end with a space or dot"},
      // The typed text is quoted first and may hold ": " itself.
      {"\"a: b\" can't be an instance name: can't contain :", "Can't contain :"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hint_text(c.message), c.hint) << c.message.value_or("(none)");
  }
}

// Taking the messages from from_str ties the two sides together: a rule reworded there fails here.
// 65 letters is one more than the limit.
TEST(FormHint, ReadsTheNameRulesOwnMessages) {
  EXPECT_EQ(hint_text(InstanceName::from_str("").error()), "Name can't be empty");
  EXPECT_EQ(hint_text(InstanceName::from_str(std::string(65, 'a')).error()), "Max 64 characters");
}

}  // namespace
}  // namespace orvik::ui::form
