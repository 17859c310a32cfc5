#pragma once

#include <functional>
#include <utility>

#include "core/notices/notices.h"

namespace tressel::ui {

// The notice component as the handlers reach it: the window brings its views up
// to date before a notice opens, so that the lists and progress bars behind the
// notice show what the handler has done so far.
class ViewFlushingNotices final : public core::Notices {
 public:
  ViewFlushingNotices(core::Notices& notices, std::function<void()> show_views)
      : notices_(notices), show_views_(std::move(show_views)) {}

  void ShowError(std::string_view text) override {
    show_views_();
    notices_.ShowError(text);
  }
  void ShowWarning(std::string_view text) override {
    show_views_();
    notices_.ShowWarning(text);
  }
  void ShowMessage(std::string_view text) override {
    show_views_();
    notices_.ShowMessage(text);
  }

 private:
  core::Notices& notices_;
  std::function<void()> show_views_;
};

}  // namespace tressel::ui
