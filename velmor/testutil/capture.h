// File: velmor/testutil/capture.h
//
// CaptureStderr(body): runs body() with the standard error stream (file
// descriptor 2) redirected into a temporary file and gives what was written.
#ifndef VELMOR_TESTUTIL_CAPTURE_H_
#define VELMOR_TESTUTIL_CAPTURE_H_

#include <functional>
#include <string>

namespace velmor::testutil {

std::string CaptureStderr(const std::function<void()>& body);

}  // namespace velmor::testutil

#endif  // VELMOR_TESTUTIL_CAPTURE_H_
