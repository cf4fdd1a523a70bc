#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace vestamor::testing {

// The child of `parent` named `name` (its objectName, as the window layout names it), as the
// user would reach it; a missing child fails the test.
template <typename T>
T* Child(const QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << "no " << name;
    return child;
}

}  // namespace vestamor::testing
