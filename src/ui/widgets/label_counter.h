#pragma once

#include <QAccessible>
#include <QString>
#include <string>

#include "core/listing/job_parts.h"
#include "ui/widgets/accessible_interfaces.h"
#include "ui/widgets/auto_size_label.h"

namespace tressel::ui {

// A counter shown by an auto-sized label: the text last written to it. Assistive
// technology reads it under its caption ("caption: count") and hears every count
// written, also one that did not change, so that a command is never met with
// silence.
class LabelCounter final : public core::Counter {
 public:
  LabelCounter(AutoSizeLabel& label, const QLabel& caption) : m_label(label), m_caption(caption) {
    markAsCounter(m_label);
    m_label.setAccessibleName(counterName(m_caption.text(), m_label.text()));
  }

  void SetText(const std::string& text) override {
    const QString count = QString::fromStdString(text);
    m_label.setCaption(count);
    const QString name = counterName(m_caption.text(), count);
    if (name == m_label.accessibleName()) {
      QAccessibleEvent unchanged(&m_label, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&unchanged);
    } else {
      m_label.setAccessibleName(name);  // announces the change itself
    }
  }

 private:
  AutoSizeLabel& m_label;
  const QLabel& m_caption;
};

}  // namespace tressel::ui
