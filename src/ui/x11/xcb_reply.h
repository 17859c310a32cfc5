#pragma once

#include <cstdlib>
#include <memory>

namespace tressel::ui {

// Replies and errors of xcb are malloc'ed; this frees them.
struct XcbFree {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

}  // namespace tressel::ui
