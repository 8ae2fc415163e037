#include "sample_type.h"

#include "audio_file.h"
#include "zel_abi.h"

namespace host {
namespace {

// 8-bit buffers hold signed values, which a WAVE file (unsigned 8-bit)
// cannot carry as they are: they are written raw.
const SampleType kTypes[] = {
    {"f64", zel::kSampleF64, 8, kWaveFormatFloat},
    {"f32", zel::kSampleF32, 4, kWaveFormatFloat},
    {"i32", zel::kSampleI32, 4, kWaveFormatPcm},
    {"i16", zel::kSampleI16, 2, kWaveFormatPcm},
    {"i8", zel::kSampleI8, 1, kWaveFormatRaw},
};

}  // namespace

const SampleType* FindSampleType(const std::string& name) {
  for (const SampleType& type : kTypes)
    if (name == type.name) return &type;
  return nullptr;
}

const SampleType& DefaultSampleType() { return kTypes[1]; }

}  // namespace host
