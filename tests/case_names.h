// Test names for table rows from their descriptions ("keypad 8, Num Lock off" becomes
// keypad_8_Num_Lock_off), so a name reads like its row and is the same in every build.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace laia::case_names {

inline std::string CaseName(std::string_view what) {
  std::string name;
  bool gap = false;
  for (const char c : what) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

// Names a row by its `what`.
struct ByWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& p) const {
    return CaseName(p.param.what);
  }
};

// Names a row by its `name`.
struct ByName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& p) const {
    return CaseName(p.param.name);
  }
};

}  // namespace laia::case_names
