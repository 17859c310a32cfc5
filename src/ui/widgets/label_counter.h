#pragma once

#include <QString>
#include <string>

#include "core/listing/job_parts.h"
#include "ui/widgets/auto_size_label.h"

namespace tressel::ui {

// A counter shown by an auto-sized label: the text last written to it.
class LabelCounter final : public core::Counter {
 public:
  explicit LabelCounter(AutoSizeLabel& label) : m_label(label) {}

  void SetText(const std::string& text) override {
    m_label.setCaption(QString::fromStdString(text));
  }

 private:
  AutoSizeLabel& m_label;
};

}  // namespace tressel::ui
