// A source record as the views get it, for a mono 16-bit raw file at
// 8000 Hz: the whole file in view at full amplitude.
//
//   vek::SourceFile r = wine_test::RawRecord(files.Write("s.i16", bytes));
//   view->AttachSource(&r);
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "source/byte_stream.h"
#include "source/source_file.h"

namespace wine_test {

inline vek::SourceFile RawRecord(const std::string& path) {
  vek::SourceFile r;
  r.type = vek::TypeFromExtension(path.c_str());
  r.audioStream = vek::OpenFileStream(path.c_str());
  vek::SetPathField(r.audioPath, path.c_str());
  EXPECT_TRUE(vek::SetRawLayout(r, vek::GetFileLength(path.c_str()), 1, 8000));
  r.totalLength = static_cast<int>(vek::LastFrame(r));
  r.viewEnd = r.totalLength;
  r.viewEndExact = r.totalLength;
  r.amplitudeTop = 32768.0;
  r.amplitudeBottom = -32768.0;
  return r;
}

}  // namespace wine_test
