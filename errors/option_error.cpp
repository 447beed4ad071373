#include "option_error.h"

namespace radioprop {

namespace {
std::string spell(const std::string& text, const std::string& prefix) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = text.find('{', from);
    const std::size_t close = open == std::string::npos ? open : text.find('}', open);
    if (close == std::string::npos) return out + text.substr(from);
    out += text.substr(from, open - from) + prefix + text.substr(open + 1, close - open - 1);
    from = close + 1;
  }
}
}  // namespace

// what() is the MEX spelling, the one the cores' own tests read.
option_error::option_error(const std::string& text) : std::invalid_argument(spell(text, "opts.")), text_(text) {}

std::string option_error::spelled(const std::string& prefix) const { return spell(text_, prefix); }

std::string option_error::option() const {
  const std::size_t open = text_.find('{');
  const std::size_t close = open == std::string::npos ? open : text_.find('}', open);
  return close == std::string::npos ? std::string() : text_.substr(open + 1, close - open - 1);
}

}  // namespace radioprop
