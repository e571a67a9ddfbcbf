#pragma once
// One local sharing service per test program, emptied before each test; its CA is the trusted
// bundle (through the standard SSL_CERT_FILE variable) unless a test says otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/sharing_service_process.hpp"

namespace vistrel::testing {

class ServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            service_ = std::make_unique<SharingService>();
        } catch (const std::exception& e) {
            start_failure_ = e.what();
        }
    }
    static void TearDownTestSuite() { service_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(service_) << start_failure_;
        service_->reset();
        ::setenv("SSL_CERT_FILE", service_->ca_file().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

    static SharingService& service() { return *service_; }

private:
    inline static std::unique_ptr<SharingService> service_;
    inline static std::string start_failure_;
};

}  // namespace vistrel::testing
