#pragma once

#include <string_view>

namespace tressel::core {

// The window's notice component. Each call is modal: it returns once the user has
// closed the notice.
class Notices {
 public:
  virtual ~Notices() = default;
  virtual void ShowError(std::string_view text) = 0;
  virtual void ShowWarning(std::string_view text) = 0;
  // A plain notice: no icon, the application title as its title.
  virtual void ShowMessage(std::string_view text) = 0;
};

}  // namespace tressel::core
