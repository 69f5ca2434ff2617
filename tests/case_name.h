// Names the cases of parameterised tests by their `name` field, in test names
// and in messages alike. Case types live in the global namespace so that
// GoogleTest finds the printer below for them.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& p) const {
    return p.param.name;
  }
};

template <class Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype(c.name, os) {
  return os << c.name;
}
