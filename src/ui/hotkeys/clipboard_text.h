#pragma once

#include <string>

#include "core/listing/job_parts.h"

namespace tressel::ui {

// The system clipboard read as text (UTF-8); empty when it holds no plain text.
class QtClipboard : public core::Clipboard {
 public:
  std::string Text() override;
};

}  // namespace tressel::ui
