/*
 * Points descriptor 2 at a temporary file around one call, then restores it and reads the file
 * back.
 */
#include "velmor/testutil/capture.h"

#include <unistd.h>

#include <cstdio>

namespace velmor::testutil {

std::string CaptureStderr(const std::function<void()>& body) {
  std::fflush(stderr);
  FILE* file = std::tmpfile();
  if (file == nullptr) {
    body();
    return "<no temporary file>";
  }
  const int saved = dup(STDERR_FILENO);
  dup2(fileno(file), STDERR_FILENO);
  body();
  // Buffered text must be written out before descriptor 2 is switched back, or it would miss the
  // file.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string out;
  std::rewind(file);
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) out.append(buf, n);
  std::fclose(file);
  return out;
}

}  // namespace velmor::testutil
