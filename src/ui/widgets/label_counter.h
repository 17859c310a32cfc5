#pragma once

#include <QString>
#include <string>

#include "core/listing/job_parts.h"
#include "ui/widgets/auto_size_label.h"

namespace tressel::ui {

// A counter shown by an auto-sized label: the text last written to it.
class LabelCounter final : public core::Counter {
 public:
  explicit LabelCounter(AutoSizeLabel& label) : label_(label) {}

  void SetText(const std::string& text) override {
    label_.SetCaption(QString::fromStdString(text));
  }

 private:
  AutoSizeLabel& label_;
};

}  // namespace tressel::ui
