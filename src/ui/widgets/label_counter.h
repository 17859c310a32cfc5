#pragma once

#include <QAccessible>
#include <QString>
#include <string>

#include "core/listing/job_parts.h"
#include "ui/widgets/accessible_interfaces.h"
#include "ui/widgets/auto_size_label.h"
#include "ui/widgets/spoken_status.h"

namespace tressel::ui {

// A counter shown by an auto-sized label: the text last written to it. Assistive
// technology reads it under its caption ("caption: count") and hears every count
// written, also one that did not change, so that a command is never met with
// silence: each count is spoken as a status, wherever the focus is.
class LabelCounter final : public core::Counter {
 public:
  LabelCounter(AutoSizeLabel& label, QLabel& caption, SpokenStatus& status)
      : m_label(label), m_caption(caption), m_status(status) {
    markAsCounter(m_label, caption);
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
    if (!count.isEmpty()) {  // not the window's first counts, before any command
      m_status.say(name);
    }
  }

 private:
  AutoSizeLabel& m_label;
  const QLabel& m_caption;
  SpokenStatus& m_status;
};

}  // namespace tressel::ui
