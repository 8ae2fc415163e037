// The buffer sample types the host can run with.
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct SampleType {
  const char* name;  // as given on the command line
  uint32_t flags;    // sample-type flag of the buffers
  int width;         // bytes per sample
  int waveTag;       // format tag of the rendered file; 0: raw bytes
};

// nullptr for an unknown name.
const SampleType* FindSampleType(const std::string& name);
const SampleType& DefaultSampleType();

}  // namespace host
