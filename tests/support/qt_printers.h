#pragma once
// Lets QCOMPARE print program texts (UTF-8 std::string) when they differ.
#include <QtTest>
#include <string>

namespace QTest {
template <>
inline char* toString(const std::string& s) {
  return qstrdup(s.c_str());
}
}  // namespace QTest
