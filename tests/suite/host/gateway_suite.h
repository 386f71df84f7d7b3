#pragma once
// A test suite around one `velhost web --local` for all its tests: started before the first,
// stopped after the last (a gateway takes a second or two to start).
#include <gtest/gtest.h>

#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_http.h"
#include "tests/support/temp_dir.h"

namespace veltest {

class GatewaySuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        gateway_ = new Gateway(*dir_);
    }
    static void TearDownTestSuite() {
        delete gateway_;
        delete dir_;
        gateway_ = nullptr;
        dir_ = nullptr;
    }
    void SetUp() override { ASSERT_GT(gateway_->Port(), 0) << "velhost web did not start"; }
    web::Browser NewBrowser() const { return web::Browser{gateway_->Port(), "", ""}; }

    // Suites run one after another, each setting these up and tearing them down.
    static inline TempDir* dir_ = nullptr;
    static inline Gateway* gateway_ = nullptr;
};

}  // namespace veltest
