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
      : m_notices(notices), m_showViews(std::move(show_views)) {}

  void ShowError(std::string_view text) override {
    m_showViews();
    m_notices.ShowError(text);
  }
  void ShowWarning(std::string_view text) override {
    m_showViews();
    m_notices.ShowWarning(text);
  }
  void ShowMessage(std::string_view text) override {
    m_showViews();
    m_notices.ShowMessage(text);
  }

 private:
  core::Notices& m_notices;
  std::function<void()> m_showViews;
};

}  // namespace tressel::ui
