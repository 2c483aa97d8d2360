#pragma once
// Request tests of the status module on the shared kit.

#include "store/store.h"
#include "tests/support/answers.h"
#include "tests/support/request_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace statustest {

using namespace nvrtest;

class StatusTest : public nvrtest::RequestTest {
protected:
    const char *d() { return db_path_.assign(db()).c_str(); }

private:
    std::string db_path_;
};

} // namespace statustest
