#pragma once

#include <string>

namespace tressel::test {

// Names each case of a parameterised test after the `name` field of its parameter,
// so that a failure names the row of the table.
struct CaseName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& param_info) const {
    return std::string(param_info.param.name);
  }
};

}  // namespace tressel::test
