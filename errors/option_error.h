// A bad input that a core finds: its text names the options it is about as
// {name}, and each host spells them its own way ("opts.name" for a MEX
// options struct, "name" for a Python keyword). Inputs that are not options
// are named plainly ("elev", "D").
#pragma once

#include <stdexcept>
#include <string>

namespace radioprop {

class option_error : public std::invalid_argument {
 public:
  explicit option_error(const std::string& text);

  // The text with every {name} written prefix + name.
  std::string spelled(const std::string& prefix) const;
  // The first option the text names ("" for none).
  std::string option() const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace radioprop
